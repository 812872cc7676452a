#include "editor/early_read.h"

#include <QString>
#include <QStringList>
#include <malloc.h>

#include "core/numbers.h"
#include "core/records.h"
#include "editor/frm.h"
#include "platform/files.h"
#include "platform/qt/qt_text.h"

namespace vx {

std::string Command_Line_Text(const QStringList& arguments) {
  QStringList args = arguments;
  if (!args.isEmpty()) args.removeFirst();
  return From_Q(args.join(' '));
}

Project_Load_Progress Read_Percent(Progress_Owner& owner) {
  return [&owner, shown = -1](std::size_t done, std::size_t total) mutable {
    if (total != 0) {
      const int32_t percent = Round_Sym(static_cast<double>(done) * 100.0 / static_cast<double>(total));
      if (percent != shown) {
        shown = percent;
        owner.Set_Percent(std::to_string(percent) + "%");
      }
    }
    return !owner.Stop_Asked();
  };
}

std::unique_ptr<Early_Read> Early_Read::Start(int argc, char** argv) {
  // The arguments as QCoreApplication::arguments() gives them where Qt takes none of them
  // for itself; where it does, the path differs or names nothing, and the open drops the read.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  std::string path = Startup_File_From_Command_Line(Command_Line_Text(arguments));
  if (path.empty()) return nullptr;
  return std::make_unique<Early_Read>(std::move(path));
}

Early_Read::Early_Read(std::string path) : path_(std::move(path)), stamp_(File_Stamp_Of(path_)) {
  job_ = std::make_unique<Job>("early read", [this](Job& self) {
    Project_Load_Progress percent = Read_Percent(relay_);
    result_ = Project_Load_Ahead(path_, stamp_, [&](std::size_t done, std::size_t total) {
      return percent(done, total) && !self.Stop_Requested();
    });
  });
}

Early_Read::~Early_Read() {
  // The job's destructor stops it and waits for its thread.
  job_.reset();
}

void Early_Read::Relay::Watch(Progress_Owner* shown) {
  std::lock_guard lock(mutex_);
  shown_.store(shown);
  if (shown && !percent_.empty()) shown->Set_Percent(percent_);
}

void Early_Read::Relay::Set_Percent(const std::string& text) {
  std::lock_guard lock(mutex_);
  percent_ = text;
  if (Progress_Owner* shown = shown_.load()) shown->Set_Percent(text);
}

bool Early_Read::Relay::Stop_Asked() {
  Progress_Owner* shown = shown_.load();
  return shown && shown->Stop_Asked();
}

Project_Load_Ptr Early_Read::Take_Over(const std::string& path, const T_Project_Params& params,
                                       Progress_Owner& shown) {
  // What a save of this project killed before its rename left beside it goes now, as the
  // usual read has it go.
  Remove_Save_Leftovers(path);
  if (path != path_ || !(File_Stamp_Of(path) == stamp_)) {
    job_->Stop();
    job_->Wait();
    result_.reset();
    ::malloc_trim(0);
    return nullptr;
  }
  relay_.Watch(&shown);
  job_->Wait();
  relay_.Watch(nullptr);
  Project_Load_Ptr r = std::move(result_);
  // Stopped, or ended just before the stop: the open drops it as it drops its own.
  if (shown.Stop_Asked() && r) return r;
  // The parameters as the usual read begun at the take-over reads them.
  Project_Head head;
  if (r && Project_Head_Read(path, params, head) && Project_Load_Adopt(*r, std::move(head), path)) return r;
  r.reset();
  ::malloc_trim(0);
  return nullptr;
}

void Early_Read::Drop() {
  // Taken over: nothing is left of it.
  if (job_->Done() && !result_) return;
  job_->Stop();
  Job_Wait(*job_);
  result_.reset();
  ::malloc_trim(0);
}

}  // namespace vx
