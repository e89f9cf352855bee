// The baseline of bench/startup_bench.cpp: the least a Qt program with a usable window does (an
// application object, a window with a title, a line of text and a text field, so that fonts are
// loaded as in any real window), reporting like orvani does when its main window has been shown,
// then ending at once.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <iostream>

namespace {

class TWindow : public QWidget {
protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    std::cout << "Main window shown" << std::endl;
    QTimer::singleShot(0, qApp, &QApplication::quit);
  }
};

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TWindow window;
  window.setWindowTitle(QStringLiteral("Minimal"));
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("Idle"), &window));
  layout->addWidget(new QLineEdit(QStringLiteral("https://"), &window));
  window.resize(800, 600);
  window.show();
  return app.exec();
}
