// The generation button: the main window lends the generation its progress frame, its map
// picture and its end-of-edit check. While a tool or a step's own work runs as a job the
// window keeps painting: the frame shows the tool and the time it has run, and its Stop ends
// the job and the generation.
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <chrono>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "editor/frm.h"
#include "map/view.h"
#include "generation/generation_command.h"
#include "generation/tool_run.h"
#include "platform/qt/job_wait.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

// The steps report far more often than anyone can read: the frame paints a few times a
// second, never per object.
constexpr qint64 Refresh_Interval_Ms = 200;

// "BGLC.exe : 1 min 05 s" for the tool the window waits for.
std::string Tool_Time_Text(const Job& job) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(job.Elapsed()).count();
  char time[32];
  if (s < 60)
    std::snprintf(time, sizeof time, "%lld s", static_cast<long long>(s));
  else
    std::snprintf(time, sizeof time, "%lld min %02lld s", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
  return job.Title() + " : " + time;
}

class Frm_Generation_Port final : public Generation_Port {
 public:
  explicit Frm_Generation_Port(Frm& frm) : frm_(frm) {
    previous_waiter_ = Set_Job_Waiter(&waiter_);
    previous_view_ = Set_Job_View([this](const Job* job) {
      // A caption set just before the tool started shows while it runs. A step's own work
      // (an untitled job) shows its captions and no time.
      if (job) Apply_Captions();
      frm_.LCompileTime->setText(job && !job->Title().empty() ? To_Q(Tool_Time_Text(*job)) : QString());
    });
    // Input outside the frame is dropped with a word on how to stop; the generation goes on.
    previous_refusal_ = Set_Operation_Refusal([] {
      std::string title;
      int flags = 0;
      Show_Operation_Notice(Msg_Prompt(msg::Generation_Busy, title, flags));
    });
    // Stop stays pressable until the frame goes: a second press asks the same stop again, and
    // a greyed Stop while a step may still run would leave nothing to end a hung tool with.
    stop_ = QObject::connect(frm_.Cmd_Compile_Stop, &QPushButton::clicked, [] { Generation_Stop(); });
  }
  ~Frm_Generation_Port() override {
    QObject::disconnect(stop_);
    Set_Operation_Stop(nullptr);
    Set_Operation_Refusal(previous_refusal_);
    Set_Job_View(previous_view_);
    Set_Job_Waiter(previous_waiter_);
  }
  void Edit_Leave() override { frm_.Edit_Leave(); }
  void Map_Redraw() override { frm_.Map_Redraw(); }
  void Set_Generate_Enabled(bool enabled) override { frm_.Cmd_API->setEnabled(enabled); }
  void Show_Compile_Frame(bool visible) override {
    frm_.LCompileTime->clear();
    frm_.Cmd_Compile_Stop->setEnabled(visible);
    frm_.Fram_Compile->setVisible(visible);
    // The frame's Stop is the one control that answers while the generation runs.
    Set_Operation_Frame(visible ? frm_.Fram_Compile : nullptr);
    Set_Operation_Stop(visible ? frm_.Cmd_Compile_Stop : nullptr);
    if (visible) frm_.Fram_Compile->raise();
    whole_ = true;
  }
  void Set_Compile_Name(const std::string& caption) override { name_ = caption; }
  void Set_Compile_Step(const std::string& caption) override { step_ = caption; }
  void Refresh() override {
    if (!whole_ && clock_.isValid() && clock_.elapsed() < Refresh_Interval_Ms) return;
    clock_.start();
    Apply_Captions();
    if (whole_) {
      frm_.repaint();
      whole_ = false;
    } else if (frm_.Fram_Compile->isVisible()) {
      frm_.Fram_Compile->repaint();
    }
    // Work that runs on the window's thread between two jobs (the polygons' preparation) lets
    // the window answer here, through a job's wait: its frame's Stop gets its click, input
    // elsewhere is dropped.
    Job_Wait_Pending_Events();
  }
  void Show_End(int message, const std::string& text) override { Msg_Extra(static_cast<int16_t>(message), text); }
  void Img_To_Screen(double x, double y, double& sx, double& sy) override { vx::Img_To_Screen(x, y, sx, sy); }
  Picture& Pic() override { return *frm_.Pic; }
  void Pic_Refresh() override { frm_.Pic->Refresh(); }

 private:
  void Apply_Captions() {
    if (const QString n = To_Q(name_); frm_.LCompileNom->text() != n) frm_.LCompileNom->setText(n);
    if (const QString s = To_Q(step_); frm_.LCompile->text() != s) frm_.LCompile->setText(s);
  }

  Frm& frm_;
  Qt_Job_Waiter waiter_;
  Job_Waiter* previous_waiter_ = nullptr;
  Job_View previous_view_;
  Operation_Refusal previous_refusal_;
  QMetaObject::Connection stop_;
  std::string name_, step_;
  QElapsedTimer clock_;
  bool whole_ = true;  // the frame was shown or hidden: the whole window paints
};

}  // namespace

void Frm::Cmd_API_Click() {
  Frm_Generation_Port port(*this);
  Generation_Command(port);
}

}  // namespace vx
