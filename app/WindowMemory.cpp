#include "app/WindowMemory.h"

#include "app/ReadingPool.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QThreadPool>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

namespace tropolux {

void FaultInWindowMemory(QWidget& window)
{
    QBackingStore* store = window.backingStore();
    if (!store || !window.isVisible())
        return;
    // Every child shown posts a request to repaint itself. Taken only in
    // the next turn, after the first exposure had painted the window,
    // they had the whole window painted a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    if (store->size() != window.size())
        store->resize(window.size());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (!image || image->isNull())
        return;
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const auto bits = reinterpret_cast<quintptr>(image->constBits());
    const quintptr first = bits & ~(page - 1);
    const quintptr end = bits + quintptr(image->sizeInBytes());
    // Asks the kernel only to map the pages, which writes nothing: a
    // range unmapped meanwhile is refused, or if reused, merely mapped.
    ReadingPool().start([first, end] { madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE); });
}

} // namespace tropolux
