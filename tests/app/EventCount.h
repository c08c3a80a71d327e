#pragma once
// Counts the events of one type that reach the objects it is installed on.

#include <QEvent>
#include <QObject>

class TEventCount : public QObject {
public:
    explicit TEventCount(QEvent::Type Type) : FType(Type) {}
    int Count = 0;

protected:
    bool eventFilter(QObject* /*Watched*/, QEvent* Event) override {
        if (Event->type() == FType)
            ++Count;
        return false;
    }

private:
    const QEvent::Type FType;
};
