#include "form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <atomic>
#include <memory>

#include "paths.h"
#include "platform/job_runner.h"
#include "platform/qt/job_when_done.h"
#include "preview.h"

namespace tekvue {

namespace {
const char* const Program_Title = "Tekvue";
}  // namespace

QString Q_Path(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }
std::string S_Path(const QString& s) { return QFile::encodeName(s).toStdString(); }

Form1_Seam Qt_Seam(QWidget* owner) {
  Form1_Seam s;
  s.Open_File = [owner](const Open_File_Request& r, std::string& chosen) {
    QFileDialog dlg(owner, QString::fromUtf8(r.Title), Q_Path(r.Start_Dir), QString::fromUtf8(r.Filter));
    dlg.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog matches "*.Pal" without regard to case, as the Windows one does.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!r.Start_Name.empty()) dlg.selectFile(Q_Path(r.Start_Name));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    chosen = S_Path(dlg.selectedFiles().first());
    return true;
  };
  s.Message_Box = [owner](const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, Program_Title, QString::fromUtf8(text), QMessageBox::Ok, owner);
    box.exec();
  };
  return s;
}

Form1::Form1(const std::string& App_Dir, Form1_Seam Seam, QWidget* parent) : QWidget(parent) {
  if (!Seam.Open_File || !Seam.Message_Box) {
    const Form1_Seam q = Qt_Seam(this);
    if (!Seam.Open_File) Seam.Open_File = q.Open_File;
    if (!Seam.Message_Box) Seam.Message_Box = q.Message_Box;
  }
  CM.Open_File = Seam.Open_File;
  CM.Message_Box = Seam.Message_Box;
  Message_Box = Seam.Message_Box;
  V.App_Dir = App_Dir;

  setWindowTitle("Affichage Bmp/Textures");
  Drive1 = new Drive_List(this);
  Dir1 = new Dir_List(this);
  File1 = new File_List(this);
  Label1 = new QLabel("Palette: ", this);
  DirNomPal = new Dbl_Click_Edit(this);
  DirNomPal->setReadOnly(true);
  LRes = new QLabel(this);
  LRes->setAutoFillBackground(true);
  LRes->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  LRes->setMinimumHeight(LRes->fontMetrics().height() + 8);
  // A long line wraps under the preview instead of widening the window.
  LRes->setWordWrap(true);
  LRes->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Pic = new Picture_Box(256, 256, this);

  auto* left = new QVBoxLayout;
  left->addWidget(Drive1);
  left->addWidget(Dir1, 1);
  left->addWidget(File1, 2);
  auto* pal = new QHBoxLayout;
  pal->addWidget(Label1);
  pal->addWidget(DirNomPal, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(Pic, 0, Qt::AlignHCenter);
  right->addWidget(LRes);
  right->addLayout(pal);
  right->addStretch(1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(right, 0);
  resize(640, 480);

  connect(Drive1, &Drive_List::Change, this, &Form1::Drive1_Change);
  connect(Dir1, &Dir_List::Change, this, &Form1::Dir1_Change);
  connect(File1, &File_List::Click, this, &Form1::File1_Click);
  connect(DirNomPal, &Dbl_Click_Edit::DblClick, this, &Form1::DirNomPal_DblClick);

  Form_Load();
}

Form1::~Form1() {
  Load_Stop();
  Form_Unload();
}

void Form1::Form_Load() {
  Drive1->Set_Drive(Q_Path(V.App_Dir));
  Dir1->Set_Path(Q_Path(V.App_Dir));
  DirNomPal->setText("");
  V.Palette_Path.clear();
  V.Temp_Counter = 0;
  // A private folder of our own: the program folder may be read-only, and two viewers
  // running at once must not share one temporary bitmap. Named after the run, so that the
  // next start removes it should this run die.
  Temp_Dir = std::make_unique<vx::Run_Folder>(S_Path(QDir::tempPath()), "tekvue-");
  std::string folder = !Temp_Dir->Path().empty() ? Temp_Dir->Path() : V.App_Dir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  V.Temp_Base = (folder == "/" ? "" : folder) + "/$TBmp$";
  V.Palette_Loaded = 0;
  LRes_Set(LRes_Back_Color(), nullptr);
}

void Form1::Form_Unload() {
  if (!V.Temp_Base.empty()) QFile::remove(Q_Path(Temp_File_Name(V.Temp_Base, 1)));
}

void Form1::closeEvent(QCloseEvent* e) {
  Load_Stop();
  Form_Unload();
  e->accept();
}

void Form1::Drive1_Change() {
  // A drive that cannot be listed leaves the lists as they were.
  if (!Dir1->Set_Path(Drive1->Drive())) {
    const QSignalBlocker block(Drive1);
    Drive1->Set_Drive(Dir1->Path());
  }
}

void Form1::Dir1_Change() {
  File1->Set_Path(Dir1->Path());
  // An error said of a file of the folder left is not one of this folder's.
  if (LRes->palette().color(QPalette::Window) == QColor(255, 0, 0)) {
    const QString empty;
    LRes_Set(LRes_Back_Color(), &empty);
  }
}

QColor Form1::LRes_Back_Color() const { return QApplication::palette().color(QPalette::Button); }

void Form1::LRes_Set(const QColor& back, const QString* text) {
  QPalette p = LRes->palette();
  p.setColor(QPalette::Window, back);
  LRes->setPalette(p);
  if (text) LRes->setText(*text);
}

void Form1::Palette_Choose_Hook(const std::string& Current_Path, std::string& Chosen_Path, int16_t& Cancelled) {
  Palette_Choose(Current_Path, V.App_Dir, CM, Chosen_Path, Cancelled);
}

void Form1::Show_Load_Failure(Picture_Load_Result r, QSize size) {
  const QString t = r == Picture_Load_Result::Too_Big      ? QString::fromUtf8(Text_Too_Big(size.width(), size.height()))
                    : r == Picture_Load_Result::Short_File ? QString::fromUtf8(Err_Text(Err_Short_File))
                                                           : QString::fromUtf8(Text_Not_Image);
  LRes_Set(QColor(255, 0, 0), &t);
  LRes->repaint();
}

struct Load_Job {
  // Set by the job's stopper: the load looks at it between pieces.
  std::atomic<bool> Stop{false};
  unsigned long Serial = 0;  // which load the window's posts are of
  // Written by the work, read by the window once the job has ended.
  Analyse_Result R;
  Picture_Load_Result Load = Picture_Load_Result::Ok;
  QImage Img;
  QSize Size;
  std::unique_ptr<vx::Job> Work;  // last: its work uses the members above
};

bool Form1::Loading() const { return Job != nullptr; }

void Form1::Load_Stop() {
  if (!Job) return;
  // The load sees its stop within a piece of the file: a short wait.
  Job->Work->Stop();
  vx::Job_Wait(*Job->Work);
  Job.reset();
  QApplication::restoreOverrideCursor();
}

void Form1::File1_Click() {
  const QString name = File1->File_Name();
  if (name.isEmpty()) return;
  // The click is handled during the mouse press, before the list selects the row: select
  // it now, so the clicked file shows chosen behind a palette dialog.
  if (QListWidgetItem* item = File1->currentItem(); item && !item->isSelected()) {
    item->setSelected(true);
    File1->viewport()->update();
  }
  // A newer choice replaces the one still loading.
  Load_Stop();
  const std::string full = Folder_File_Join(S_Path(File1->Path()), File1->File_Name_Bytes());

  V.Temp_Counter = 0;
  // Only a raw texture may ask for a palette, in a dialog of this thread; it is small.
  struct stat st {};
  if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 65536) {
    Analyse_Hooks hooks;
    hooks.Palette_Choose = [this](const std::string& c, std::string& chosen, int16_t& cancelled) {
      Palette_Choose_Hook(c, chosen, cancelled);
    };
    hooks.Palette_Box_Show = [this](const std::string& p) { DirNomPal->setText(Q_Path(p)); };
    const Analyse_Result R = Image_Analyse(full, V, hooks);
    if (R.Err_Code != Err_None) {
      Show_Analysis_Error(R);
      return;
    }
    Load_Start(full, &R);
    return;
  }
  Load_Start(full, nullptr);
}

void Form1::Show_Analysis_Error(const Analyse_Result& R) {
  Pic->Cls();
  LRes_Set(QColor(255, 0, 0), nullptr);
  Pic->repaint();
  LRes->repaint();
  if (R.Err_Code == Err_No_Palette) {
    Message_Box(Text_No_Palette);
  } else {
    const QString t = QString::fromUtf8(Err_Text(R.Err_Code));
    LRes_Set(QColor(255, 0, 0), &t);
  }
}

void Form1::Load_Start(const std::string& Full_Path, const Analyse_Result* Analysed) {
  Pic->Cls();
  const QString empty;
  LRes_Set(LRes_Back_Color(), &empty);
  Pic->repaint();
  // The shown picture is in Pic already: let it go before the next one takes its memory.
  WPic = QImage();

  Job = std::make_unique<Load_Job>();
  Load_Job* job = Job.get();
  job->Serial = ++Load_Serial;
  if (Analysed) job->R = *Analysed;
  const bool analyse = Analysed == nullptr;
  const uint64_t budget = Memory_Budget;
  std::function<void(const std::atomic<bool>&)> gate = Load_Gate;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  job->Work = std::make_unique<vx::Job>("load", [this, job, Full_Path, analyse, budget, gate](vx::Job& self) {
    self.Set_Stopper([job] { job->Stop = true; });
    if (gate) gate(job->Stop);
    if (analyse) {
      // A picture that is not a raw texture never asks for a palette.
      job->R = Image_Analyse(Full_Path, V, Analyse_Hooks{});
    }
    if (job->R.Err_Code == Err_None && !job->Stop) {
      Picture_Load_Control control;
      control.Stop = &job->Stop;
      // Told to the window's thread; the window outlives the job (it stops it before it goes).
      control.Progress = [this, serial = job->Serial](int percent) {
        QMetaObject::invokeMethod(this, [this, serial, percent] { Load_Progress(serial, percent); },
                                  Qt::QueuedConnection);
      };
      job->Load = Picture_Load(job->R.Out_Path, budget, job->Img, job->Size, control);
    }
    self.Set_Stopper(nullptr);
  });
  vx::Job_When_Done(this, *job->Work, [this, serial = job->Serial] {
    if (Job && Job->Serial == serial) Load_Finish();
  });
}

void Form1::Load_Progress(unsigned long serial, int percent) {
  // A stopped load's last word is not the next one's.
  if (!Job || Job->Serial != serial || Job->Work->Done()) return;
  const QString t = QString::fromUtf8("Chargement… %1 %").arg(percent);
  if (LRes->text() != t) LRes->setText(t);
}

void Form1::Load_Finish() {
  std::unique_ptr<Load_Job> job = std::move(Job);
  job->Work.reset();  // ended: its thread is joined at once
  QApplication::restoreOverrideCursor();
  const Analyse_Result& R = job->R;
  if (R.Err_Code != Err_None) {
    Show_Analysis_Error(R);
    return;
  }
  const QString empty;
  LRes_Set(LRes_Back_Color(), &empty);
  if (job->Load != Picture_Load_Result::Ok) {
    Show_Load_Failure(job->Load, job->Size);
    return;
  }
  const bool direct = R.Bit_Depth == 1 || R.Bit_Depth == 8 || R.Bit_Depth == 16 || R.Bit_Depth == 24;
  if (direct && R.Is_256 == 1) {
    const QImage& img = job->Img;
    Pic->Draw(img, QRect(0, 0, img.width(), img.height()));
    const QString t = QString::fromUtf8(Text_Shown_Direct(R.Bit_Depth, R.Conv_Kind));
    LRes_Set(LRes_Back_Color(), &t);
    Pic->repaint();
    return;
  }
  WPic = std::move(job->Img);
  const int32_t W = WPic.width();
  const int32_t H = WPic.height();
  const Preview_Rect at = Preview_Place(W, H);
  Pic->Draw(WPic, QRect(at.X, at.Y, at.Width, at.Height));
  const QString t = QString::fromUtf8(Text_Loaded(W, H, R.Bit_Depth, R.Conv_Kind));
  LRes_Set(LRes_Back_Color(), &t);
  Pic->repaint();
  LRes->repaint();
}

void Form1::DirNomPal_DblClick() {
  const bool was_loading = Loading();
  Load_Stop();
  std::string chosen;
  int16_t cancelled = 1;
  Palette_Choose(V.Palette_Path, V.App_Dir, CM, chosen, cancelled);
  if (cancelled == 0) {
    V.Palette_Path = chosen;
    DirNomPal->setText(Q_Path(chosen));
    Viewer_Palette_Load(V.Palette_Path, V.Palette_Table);
  }
  // A load given up for the dialog starts again, so that nothing is left half shown.
  if ((cancelled == 0 || was_loading) && !File1->File_Name().isEmpty()) {
    File1_Click();
  } else if (was_loading) {
    const QString empty;
    LRes_Set(LRes_Back_Color(), &empty);
  }
  File1->setFocus();
}

}  // namespace tekvue
