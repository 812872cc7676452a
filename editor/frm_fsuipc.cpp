#include "editor/frm_fsuipc.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "core/coordinates.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "editor/frm.h"
#include "map/object_edit.h"
#include "map/selection.h"
#include "map/view.h"
#include "platform/job_runner.h"
#include "platform/qt/job_wait.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"
#include "simlink/fsuipc.h"

namespace vx {

namespace {

QPointer<Frm_FSUIPC> open_window;

// Offsets of the aircraft position words, in the order they are read.
constexpr uint32_t Position_Offsets[4] = {0x560, 0x564, 0x568, 0x56C};

QColor Bgr(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// 1000 twips from the top of the screen, in pixels at 96 dots per inch.
constexpr int Top_Pixels = 67;

}  // namespace

T_Obj_Attr Track_Attr() {
  T_Obj_Attr a;
  a.Alti = -9999;
  a.Surf_Shore = 2;
  a.Largeur = 63;
  a.Line_Texture = 1024;
  a.Land_On_Right = 1;
  a.Layer = 16;
  a.Land_Class = 135;
  a.Layer_Vtp2 = 7;
  a.Flip_Vtp1_Texture = 1;
  return a;
}

Lamp::Lamp(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

void Lamp::Set_Colour(int32_t bgr) {
  colour_ = bgr;
  update();
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Bgr(colour_));
  p.drawEllipse(QRectF(1.5, 1.5, width() - 3, height() - 3));
}

Frm_FSUIPC::Frm_FSUIPC(Frm& main) : QWidget(nullptr, Qt::Window), frm_(main) {
  setWindowTitle("FS connexion");
  Chk_Show_Position = new QCheckBox("Show location", this);
  Cmd_start = new QPushButton("New line", this);
  Cmd_Stop = new QPushButton("End of line", this);
  Cmd_Quit = new QPushButton("Quit", this);
  for (QPushButton* b : {Cmd_start, Cmd_Stop, Cmd_Quit}) {
    b->setAutoDefault(false);
    b->setFixedSize(96, 26);
  }
  FeuVert = new Lamp(this);
  Timer1 = new QTimer(this);
  Timer1->setInterval(Poll_Interval_Ms);

  Chk_Show_Position->setGeometry(10, 10, 150, 22);
  FeuVert->move(182, 10);
  Cmd_start->move(10, 42);
  Cmd_Stop->move(110, 42);
  Cmd_Quit->move(110, 76);
  setFixedSize(216, 112);

  connect(Chk_Show_Position, &QCheckBox::clicked, this, [this] { Chk_Show_Position_Click(); });
  connect(Cmd_start, &QPushButton::clicked, this, [this] { Cmd_start_Click(); });
  connect(Cmd_Stop, &QPushButton::clicked, this, [this] { Cmd_Stop_Click(); });
  connect(Cmd_Quit, &QPushButton::clicked, this, [this] { Cmd_Quit_Click(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

Frm_FSUIPC::~Frm_FSUIPC() {
  Connect_Cancel();
  if (!unloaded_) Form_Unload();
  Poll_Wait_End();
}

void Frm_FSUIPC::Connect_Start() {
  // Placed where the opened window goes; the controls wait for the link.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  move(area.left(), area.top() + Top_Pixels);
  Chk_Show_Position->setEnabled(false);
  Cmd_Stop->setEnabled(false);
  Cmd_start->setEnabled(false);
  Lamp_Set(Lamp_Red);
  connect_opened_ = false;
  connect_result_ = 0;
  // The handshake touches only the link; a silent simulator holds it up to its retries.
  connect_ = std::make_unique<Job>("FSUIPC", [this](Job& self) {
    Ipc_Transport& sys = Ipc_Sys();
    self.Set_Stopper([&sys] { sys.Cancel_Waits(true); });
    sys.Sleep_Ms(500);
    Ipc_Reset();
    int32_t result = 0;
    connect_opened_ = !self.Stop_Requested() && Ipc_Open(0, result);
    connect_result_ = result;
    self.Set_Stopper(nullptr);
  });
  Job_When_Done(this, *connect_, [this] { Connect_End(); });
}

void Frm_FSUIPC::Connect_Cancel() {
  if (!connect_) return;
  connect_->Stop();
  connect_->Wait();
  const bool stopped = connect_->Stop_Requested();
  connect_.reset();
  if (stopped) Ipc_Sys().Cancel_Waits(false);
  if (connect_opened_) Ipc_Close();
  connect_opened_ = false;
}

void Frm_FSUIPC::Connect_End() {
  if (!connect_) return;  // cancelled meanwhile
  if (closing_) {
    Close_When_Ended();
    return;
  }
  connect_->Wait();
  connect_.reset();
  Chk_Show_Position->setEnabled(true);
  if (connect_opened_) {
    St.Link_Open = 1;
    Form_Load();
    return;
  }
  // No link window after a failed connect: the main window is as the command left it.
  unloaded_ = true;
  if (open_window == this) open_window = nullptr;
  hide();
  deleteLater();
  Ui().Message_Box(Connect_Failed_Text(connect_result_), MB_OK, "Vexmoria");
}

void Frm_FSUIPC::Lamp_Set(int32_t bgr) { FeuVert->Set_Colour(bgr); }

void Frm_FSUIPC::Form_Load() {
  frm_.hide();
  // The main window's shortcuts stay off while the link window leads.
  frm_.Key_Preview = false;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  move(area.left(), area.top() + Top_Pixels);
  Chk_Show_Position->setChecked(false);
  Cmd_Stop->setEnabled(false);
  Cmd_start->setEnabled(false);
  St.Aircraft_In_View = 0;
  St.Track_Recording = 0;
  Lamp_Set(Lamp_Red);
  Timer1->start();
}

void Frm_FSUIPC::Chk_Show_Position_Click() {
  const bool shown = Chk_Show_Position->isChecked();
  frm_.setVisible(shown);
  frm_.Key_Preview = !shown;
}

void Frm_FSUIPC::Cmd_start_Click() {
  St.Track_Recording = 1;
  const int32_t s = Object_Add();
  St.Objects[s].Attr = Track_Attr();
  // The track becomes the current object, not yet a selected one: the user's selection and
  // any tool armed on it end here, and the map no longer shows them.
  Selected_Object_Change(s);
  St.Object_Selected = 0;
  St.Redraw_One_Pending = 0;
  St.Redraw_Object = 0;
  track_id_ = St.Objects[s].Object_Id;
  St.Track_Started = 1;
  frm_.Map_Redraw();
  Cmd_start->setEnabled(false);
  Cmd_Stop->setEnabled(true);
  Cmd_Stop->setFocus();
}

void Frm_FSUIPC::Cmd_Stop_Click() {
  St.Track_Recording = 0;
  Cmd_Stop->setEnabled(false);
  Cmd_start->setEnabled(true);
}

void Frm_FSUIPC::Cmd_Quit_Click() { close(); }

void Frm_FSUIPC::Timer1_Timer() { Com_Read_FSUIPC(); }

void Frm_FSUIPC::UnloadFSUIPC() {
  if (Timer1->isActive()) Timer1->stop();
  Poll_Wait_End();
  if (St.Link_Open == 1) {
    Ipc_Close();
    St.Link_Open = 0;
  }
}

int32_t Frm_FSUIPC::Track_Object() const {
  if (track_id_ == 0) return 0;
  for (int32_t s = 1; s <= St.Object_Count; ++s)
    if (St.Objects[s].Object_Id == track_id_) return s;
  return 0;
}

void Frm_FSUIPC::Com_Read_FSUIPC() {
  // A tick while the previous exchange still waits is skipped: polls never pile up.
  // An operation that reads the project (a save, a generation, an open) runs: the track
  // does not change under it.
  if (poll_waiting_ || unloaded_ || closing_ || Long_Operation_Running()) return;
  poll_.reset();
  poll_waiting_ = true;
  // The exchange touches only the link; the window's state is changed by Poll_Answer on
  // the window's thread, with what this poll's job read.
  struct Answer {
    bool read = true;
    std::array<uint32_t, 4> w = {0, 0, 0, 0};
  };
  auto answer = std::make_shared<Answer>();
  poll_ = std::make_unique<Job>("FSUIPC", [answer](Job& self) {
    Ipc_Transport& sys = Ipc_Sys();
    self.Set_Stopper([&sys] { sys.Cancel_Waits(true); });
    int32_t result = 0;
    for (int i = 0; i < 4 && answer->read; ++i)
      answer->read = !self.Stop_Requested() &&
                     Ipc_Read(Position_Offsets[i], 4, &answer->w[static_cast<std::size_t>(i)], result) &&
                     Ipc_Process(result);
    self.Set_Stopper(nullptr);
  });
  // An answer of a poll ended meanwhile (the window unloaded, the link closed) is not this one's.
  Job_When_Done(this, *poll_, [this, job = poll_.get(), answer] {
    if (poll_.get() != job) return;
    if (closing_) {
      Close_When_Ended();
      return;
    }
    if (Long_Operation_Running())
      poll_waiting_ = false;
    else
      Poll_Answer(answer->read, answer->w);
  });
}

void Frm_FSUIPC::Poll_Wait_End() {
  if (!poll_) return;
  poll_->Stop();
  poll_->Wait();
  Ipc_Sys().Cancel_Waits(false);
  poll_.reset();
  poll_waiting_ = false;
}

void Frm_FSUIPC::Poll_Answer(bool read, std::array<uint32_t, 4> w) {
  poll_waiting_ = false;
  if (unloaded_) return;
  // A word that was not read would place the aircraft at 0,0: such a poll shows nothing of it.
  if (!read) {
    Simulator_Silent();
    return;
  }
  // Answered again: a later silence is said again.
  silence_said_ = false;
  const double lat = FS64_To_Lat_Deg(static_cast<int32_t>(w[1]), w[0]);
  const double lon = FS64_To_Lon_Deg(static_cast<int32_t>(w[3]), w[2]);
  // A position beyond the poles is on no map: the aircraft has left this one.
  const bool on_earth = std::fabs(lat) <= 90 && std::fabs(lon) <= 180;
  const bool inside = on_earth && St.Grid_South_Lat <= lat && lat <= St.Grid_North_Lat &&
                      St.Grid_West_Lon <= lon && lon <= St.Grid_East_Lon;
  if (!inside) {
    frm_.Croix1->Set_Visible(false);
    frm_.Croix2->Set_Visible(false);
    if (St.Aircraft_In_View == 1) {
      St.Track_Recording = 0;
      St.Aircraft_In_View = 0;
      Lamp_Set(Lamp_Red);
      Cmd_start->setEnabled(false);
      Cmd_Stop->setEnabled(false);
    }
    return;
  }
  const double x = (lon - St.Map_West_Lon) * (St.Map_Width - 1) / (St.Map_East_Lon - St.Map_West_Lon);
  const double y = (lat - St.Map_North_Lat) * (St.Map_Height - 1) / (St.Map_South_Lat - St.Map_North_Lat);
  // A map whose corners share a latitude or a longitude has no pixel for any position.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  double sx = 0, sy = 0;
  Img_To_Screen(x, y, sx, sy);
  if (Chk_Show_Position->isChecked()) {
    const float fx = static_cast<float>(sx), fy = static_cast<float>(sy);
    const float h = static_cast<float>(Cross_Half);
    frm_.Croix1->Set_X1(fx - h);
    frm_.Croix1->Set_Y1(fy);
    frm_.Croix1->Set_X2(fx + h);
    frm_.Croix1->Set_Y2(fy);
    frm_.Croix2->Set_X1(fx);
    frm_.Croix2->Set_Y1(fy - h);
    frm_.Croix2->Set_X2(fx);
    frm_.Croix2->Set_Y2(fy + h);
    frm_.Croix1->Set_Visible(true);
    frm_.Croix2->Set_Visible(true);
  }
  if (St.Aircraft_In_View == 0) {
    St.Aircraft_In_View = 1;
    Lamp_Set(Lamp_Green);
    St.Track_Recording = 0;
    Cmd_start->setEnabled(true);
    Cmd_start->setFocus();
    return;
  }
  if (St.Track_Recording == 1) Track_Append(x, y);
}

void Frm_FSUIPC::Simulator_Silent() {
  // Where the aircraft is, nobody knows: as when it leaves the map, the recording ends (the
  // track keeps its vertices) and New line waits for a poll that finds it again.
  frm_.Croix1->Set_Visible(false);
  frm_.Croix2->Set_Visible(false);
  St.Track_Recording = 0;
  St.Aircraft_In_View = 0;
  Lamp_Set(Lamp_Red);
  Cmd_start->setEnabled(false);
  Cmd_Stop->setEnabled(false);
  if (silence_said_) return;
  // Said before the box: the polls go on while it is shown.
  silence_said_ = true;
  St.Msg_Answer = Msg(msg::Simulator_Not_Answering);
}

void Frm_FSUIPC::Track_Append(double x, double y) {
  const int32_t s = Track_Object();
  if (s == 0) {
    // The track was deleted on the map: recording ends; New line starts another.
    St.Track_Recording = 0;
    Cmd_Stop->setEnabled(false);
    Cmd_start->setEnabled(true);
    return;
  }
  T_Object& o = St.Objects[s];
  if (o.Point_Count != 0) {
    Point_Append_At_End(s, o.Last_Point, x, y);
    return;
  }
  const int32_t n = Point_Add();
  T_Point& p = St.Points[n];
  o.First_Point = n;
  o.Last_Point = n;
  p.X = x;
  p.Y = y;
  o.Point_Count = 1;
  Object_Geometry_Changed(s);
}

void Frm_FSUIPC::Form_Unload() {
  unloaded_ = true;
  if (open_window == this) open_window = nullptr;
  UnloadFSUIPC();
  frm_.Cmd_Saisie_Routes->setEnabled(false);
  for (QWidget* b : {frm_.Cmd_Sel_Route, frm_.Cmd_New_Route, frm_.Cmd_Ins_Pt_Route, frm_.Cmd_Sel_Pt_Route,
                     frm_.Cmd_Extr_Pt_Route, frm_.Cmd_Sup_Route_Ou_Pt, frm_.Cmd_Tabul})
    b->setEnabled(true);
  St.Mode_Objects = 1;
  if (St.Track_Started == 1) {
    const int32_t s = Track_Object();
    if (s != 0 && St.Objects[s].Point_Count > 1) {
      Selected_Object_Change(s);
      St.Sel_Point = St.Objects[s].Last_Point;
      St.Object_Selected = 1;
    }
  }
  St.Track_Recording = 0;
  frm_.Croix1->Set_Visible(false);
  frm_.Croix2->Set_Visible(false);
  frm_.show();
  frm_.Key_Preview = true;
  frm_.Map_Redraw();
  frm_.Pic->Set_Mouse_Pointer(Pointer_Cross);
  frm_.Pic->update();
}

bool Frm_FSUIPC::Jobs_Stop() {
  if (Timer1->isActive()) Timer1->stop();
  if (connect_) connect_->Stop();
  if (poll_) poll_->Stop();
  return (connect_ && !connect_->Done()) || (poll_ && !poll_->Done());
}

void Frm_FSUIPC::Close_When_Ended() {
  if (!closing_ || (connect_ && !connect_->Done()) || (poll_ && !poll_->Done())) return;
  close();
}

void Frm_FSUIPC::closeEvent(QCloseEvent* e) {
  // The window's thread never waits for the link: the jobs are asked to stop (their waits cut
  // short), and the window goes once the last one has ended (Close_When_Ended).
  if (Jobs_Stop()) {
    closing_ = true;
    setEnabled(false);
    e->ignore();
    return;
  }
  if (connect_) {
    // Closed while it connects: the connect ends, and the window goes as if it never opened.
    Connect_Cancel();
    unloaded_ = true;
    if (open_window == this) open_window = nullptr;
  }
  if (!unloaded_) Form_Unload();
  e->accept();
}

void Register_Frm_FSUIPC(Frm& main) {
  Register_Dialog("Frm_FSUIPC", [&main] {
    if (open_window) return;
    auto* w = new Frm_FSUIPC(main);
    w->setAttribute(Qt::WA_DeleteOnClose);
    open_window = w;
    w->Connect_Start();
    w->show();
  });
}

std::string Connect_Failed_Text(int32_t result) {
  if (St.Language == "US") return std::string("Can't connect: ") + Ipc_Result_Text(result);
  static const char* const French[Ipc_Result_Count] = {
      "Correct",
      "Ouverture demandée alors que la liaison est déjà ouverte",
      "Impossible de se lier à FSUIPC ou à WideClient",
      "Le message commun n'a pas pu être enregistré auprès de Windows",
      "L'atome du nom de la zone partagée n'a pas pu être créé",
      "La zone partagée n'a pas pu être créée",
      "La zone partagée n'a pas pu être ouverte",
      "Version de FSUIPC incorrecte, ou ce n'est pas FSUIPC",
      "Le simulateur n'est pas la version demandée",
      "Appel impossible : la liaison n'est pas ouverte",
      "Appel impossible : aucune demande en attente",
      "IPC : délai dépassé à toutes les tentatives",
      "IPC : envoi du message échoué à toutes les tentatives",
      "IPC : la demande contient des données erronées",
      "Peut-être WideClient, mais le simulateur ne tourne pas sur le serveur, ou mauvais FSUIPC",
      "Lecture ou écriture refusée : la mémoire du processus est pleine",
  };
  const char* reason = result >= 0 && result < Ipc_Result_Count ? French[result] : "";
  return std::string("Connexion impossible : ") + reason;
}

Frm_FSUIPC* Link_Window() { return open_window.data(); }

}  // namespace vx
