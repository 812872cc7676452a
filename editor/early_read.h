#pragma once
// The command line's project read while the program starts: from the top of main, on the
// core the start-up leaves idle. The open's read step takes the read over where it would have
// begun its own (Take_Over); where the open does not happen, or cannot take it, the read is
// dropped. It only reads: what the open does besides, and whether it happens, stay the open's.
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/project_file.h"
#include "platform/atomic_file.h"
#include "platform/job_runner.h"
#include "platform/ui/progress.h"

namespace vx {

struct T_Project_Params;

// The arguments after the program's name as one text: the command line Form_Load takes.
std::string Command_Line_Text(const QStringList& arguments);

// The read's percentage, each time it changes, to `owner`; it goes on while the owner asks
// no stop.
Project_Load_Progress Read_Percent(Progress_Owner& owner);

class Early_Read {
 public:
  // The project the command line names as Form_Load will take it (the same arguments, from
  // argv as the program was given it), its read started; nullptr when it names none.
  static std::unique_ptr<Early_Read> Start(int argc, char** argv);
  // Starts reading `path` at once, on a job of its own.
  explicit Early_Read(std::string path);
  // Stops the read if it still runs and waits for it.
  ~Early_Read();
  Early_Read(const Early_Read&) = delete;
  Early_Read& operator=(const Early_Read&) = delete;

  const std::string& Path() const { return path_; }
  // The read has ended, whole or not.
  bool Ended() const { return job_->Done(); }

  // In the open's read step, on its job's thread, where Project_Load(path, params, ...)
  // would begin: does what Project_Load does before reading (the save leftovers go), then,
  // when the read is of `path` and the file has not changed since it began, waits for it with
  // its progress shown to `shown`, whose stop stops it as the usual read's would. The result
  // is what Project_Load would give (whatever the read had come to when `shown` asked a stop:
  // the open drops it); nullptr when the read cannot stand for it (another path, the file
  // changed, it did not read the whole file): the read is then dropped, and the step reads the
  // usual way.
  Project_Load_Ptr Take_Over(const std::string& path, const T_Project_Params& params, Progress_Owner& shown);

  // Stops the read and waits for it (through Job_Wait), its memory given back.
  void Drop();

 private:
  // The read's progress, sent to whoever watches it now: nobody at first, the open's read
  // step once it takes over. Its stop is that watcher's.
  class Relay final : public Progress_Owner {
   public:
    void Watch(Progress_Owner* shown);
    void Set_Frame_Visible(bool) override {}
    void Set_Title(const std::string&) override {}
    void Set_Percent(const std::string& text) override;
    void Set_Count(const std::string&) override {}
    void Repaint() override {}
    bool Stop_Asked() override;

   private:
    std::mutex mutex_;  // a percentage and a change of watcher come in one order
    std::atomic<Progress_Owner*> shown_{nullptr};
    std::string percent_;
  };

  const std::string path_;
  const File_Stamp stamp_;  // the file's when the read began
  Relay relay_;
  Project_Load_Ptr result_;  // the job's until it ends
  std::unique_ptr<Job> job_;
};

}  // namespace vx
