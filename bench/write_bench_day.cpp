// write_bench_day <folder>
//
// Writes into <folder> the full day that bench_core reads, byte for byte, so
// that other readers (Python's csv module) can be timed on the same files:
// 288 interval files of 5 July 2009 with busy spectra.

#include "BenchDay.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

using namespace tropolux;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: write_bench_day <folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "cannot create " << folder.path() << '\n';
        return 1;
    }

    QString error;
    if (!bench::WriteBenchDay(folder.path(), &error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
