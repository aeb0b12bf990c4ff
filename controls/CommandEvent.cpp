/*
 * A single event type is registered on first use and carries a command number; PostCommand queues
 * it on the event loop.
 */
#include "controls/CommandEvent.h"

#include <QCoreApplication>

CCommandEvent::CCommandEvent(int command)
    : QEvent(EventType())
    , m_command(command)
{
}

QEvent::Type CCommandEvent::EventType()
{
    // The static local registers the type once, so every CCommandEvent shares it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostCommand(QObject* target, int command)
{
    // postEvent takes ownership of the heap event and deletes it after delivery.
    if (target)
        QCoreApplication::postEvent(target, new CCommandEvent(command));
}
