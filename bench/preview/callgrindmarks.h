#pragma once

// Two empty functions that bracket what an instruction count measures: callgrind, run with
//   --zero-before=tintaloBenchCountBegin --dump-before=tintaloBenchCountEnd
// throws away what came before the first and writes its counts out when the second is entered.
// C names, so that the options match whatever the compiler's name mangling.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

extern "C" {
[[gnu::noinline]] inline void tintaloBenchCountBegin()
{
    asm volatile("");
}
[[gnu::noinline]] inline void tintaloBenchCountEnd()
{
    asm volatile("");
}
}

// Brackets `count` timer events of `ticking` (a program's animation ticks) after `warmUp` of them,
// then quits. Each tick is counted whole: its timer event and everything the event loop does
// before the next one (the paint, the flush to the X server, the wait).
class TickSpan : public QObject
{
public:
    TickSpan(QObject *ticking, int count, int warmUp = 30)
        : QObject(ticking), m_count(count), m_warmUp(warmUp)
    {
        ticking->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Timer)
            return false;
        if (m_seen == m_warmUp)
            tintaloBenchCountBegin();
        if (m_seen == m_warmUp + m_count) {
            tintaloBenchCountEnd();
            QCoreApplication::exit(0);
            return true;
        }
        ++m_seen;
        return false;
    }

private:
    const int m_count;
    const int m_warmUp;
    int m_seen = 0;
};
