#pragma once
// The simulator link window: polls the aircraft position every 750 ms, shows it as a cross
// on the main window's map, lights a lamp while the aircraft is over the map and records
// the flown track as a new line object.
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;
class QPushButton;
class QTimer;

namespace vx {

class Frm;
class Job;
struct T_Obj_Attr;

// Colours of the lamp (0x00BBGGRR).
inline constexpr int32_t Lamp_Red = 255, Lamp_Green = 65280;
inline constexpr int Poll_Interval_Ms = 750;
// Half the length of a bar of the aircraft cross, in picture pixels.
inline constexpr double Cross_Half = 15;

// The attributes a recorded track starts with.
T_Obj_Attr Track_Attr();

// A round lamp filled with one colour.
class Lamp : public QWidget {
 public:
  explicit Lamp(QWidget* parent);
  void Set_Colour(int32_t bgr);
  int32_t Colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int32_t colour_ = Lamp_Red;
};

class Frm_FSUIPC : public QWidget {
 public:
  explicit Frm_FSUIPC(Frm& main);
  ~Frm_FSUIPC() override;

  QCheckBox* Chk_Show_Position;
  QPushButton *Cmd_start, *Cmd_Stop, *Cmd_Quit;
  QTimer* Timer1;
  Lamp* FeuVert;

  void Form_Load();
  void Form_Unload();
  void Chk_Show_Position_Click();
  void Cmd_start_Click();
  void Cmd_Stop_Click();
  void Cmd_Quit_Click();
  void Timer1_Timer();
  void UnloadFSUIPC();
  void Com_Read_FSUIPC();

  // The object the current (or last) track was recorded into; 0 when none or deleted.
  int32_t Track_Object() const;
  // True from the start of a poll until its answer (or failure) has been handled.
  bool Poll_Waiting() const { return poll_waiting_; }

  // Opens the link off the window's thread; the window takes its opened state (Form_Load)
  // once the simulator has answered. Closing the window meanwhile ends the connect at once.
  void Connect_Start();
  // True from Connect_Start until the connect's end has been handled.
  bool Connecting() const { return connect_ != nullptr; }
  // Closed while a job still ran: hidden, it goes once they have ended.
  bool Closing() const { return closing_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Lamp_Set(int32_t bgr);
  void Track_Append(double x, double y);
  // A poll that got no answer: the lamp red, the recording ended, and said once per silence.
  void Simulator_Silent();
  // The poll's second half, on the window's thread, once the exchange has ended.
  void Poll_Answer(bool read, std::array<uint32_t, 4> w);
  // Ends a waiting exchange at once and waits for its job.
  void Poll_Wait_End();
  // The connect's end, on the window's thread: the opened window, or no window and the reason.
  void Connect_End();
  // Ends a waiting connect at once; a link it had opened meanwhile is closed.
  void Connect_Cancel();
  // The close's first half: the polls end and every job is asked to stop. True while one
  // has not ended yet: the window then goes at its end.
  bool Jobs_Stop();
  // Closes the window once a close was asked and every job has ended.
  void Close_When_Ended();
  Frm& frm_;
  // The track is found by its id: editing the map may move or delete objects meanwhile.
  int32_t track_id_ = 0;
  bool unloaded_ = false;
  bool silence_said_ = false;
  bool closing_ = false;  // closed while a job ran: it goes once they have ended
  // The exchange runs as a job off the window's thread, so that a simulator slow to answer
  // (or gone) never holds the windows; one poll at a time.
  std::unique_ptr<Job> poll_;
  bool poll_waiting_ = false;
  // The connect, and what it found (written by its job, read once it has ended).
  std::unique_ptr<Job> connect_;
  bool connect_opened_ = false;
  int32_t connect_result_ = 0;
};

// Registers the link window with the UI seam under "Frm_FSUIPC": showing it opens it
// modeless beside the main window, starts its connect and returns at once.
void Register_Frm_FSUIPC(Frm& main);
// The open link window, or nullptr.
Frm_FSUIPC* Link_Window();

// "Can't connect: " and the reason, in the chosen language.
std::string Connect_Failed_Text(int32_t result);

}  // namespace vx
