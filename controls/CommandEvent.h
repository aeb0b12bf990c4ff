// Posted commands: the numbers a window posts to itself or another window
// (a worker's end, the splash's "open the table") travel as one event type that
// carries the number, handled in the receiver's event() or customEvent().
#pragma once

#include <QEvent>

class QObject;

// The numbers of the commands the programs post, one list for the whole suite.
enum PostedCommand : int {
    ID_FETCH_DONE = 500,          // a tap's retrieval worker has ended
    ID_ACQUISITION_DONE = 556,    // a display's acquisition thread has ended
    ID_OPEN_COMMAND_LINE = 700,   // the viewer's splash window is gone: open the table
    ID_DEMUX_DONE = 999,          // the front end's demultiplexer run has ended: show its output
    ID_PREVIEW_REDRAW = 10000,    // the viewer's preview strip: draw its picture anew
    ID_PREVIEW_INVALIDATE = 10001, // the viewer's preview strip: paint its picture again
};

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
