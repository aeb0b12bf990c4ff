// Posted commands: the numbers a window posts to itself or another window
// (a worker's end, the splash's "open the table") travel as one event type that
// carries the number, handled in the receiver's event() or customEvent().
#pragma once

#include <QEvent>

class QObject;

class CCommandEvent : public QEvent
{
public:
    explicit CCommandEvent(int command);
    int Command() const { return m_command; }
    static QEvent::Type EventType();

private:
    int m_command;
};

// Posts `command` to `target` (queued; delivered by the event loop). A null target
// gets nothing.
void PostCommand(QObject* target, int command);
