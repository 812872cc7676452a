// The baseline of the start-up benchmark: a bare Qt main window with a menu and a label,
// shown maximised, that ends at its first painted frame as Vexmoria does under the
// measurement switch.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

namespace {

class Exit_On_Paint final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
      watched->removeEventFilter(this);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Bare");
  QMenu* menu = window.menuBar()->addMenu("Fichiers");
  menu->addAction("Quitter");
  window.setCentralWidget(new QLabel("Label", &window));
  window.showMaximized();
  Exit_On_Paint filter;
  window.installEventFilter(&filter);
  return QApplication::exec();
}
