#include "app/Form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tropolux::Form1 window;
    window.show();
    return app.exec();
}
