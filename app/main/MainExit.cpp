// The program's end from outside the exit command: which windows were open when it began, and
// an end without the event loop (Qt ends the process when the display is lost).

#include "MainUnit.h"

#include "ErrorBoxUnit.h"
#include "PlotWindowUnit.h"
#include "TrafficWindowUnit.h"

#include <QWidget>

#include <cstdio>

// Qt closes every window before the loop ends, and so before FormDestroy can look: what was
// open is noted at the first sign of the exit.
void TfrmMain::NoteWindowsAtExit() {
    if (FPlotOpenAtExit)
        return;
    FPlotOpenAtExit = PlotWindow() != nullptr && PlotWindow()->isVisible();
    FTrafficOpenAtExit = TrafficWindow() != nullptr && TrafficWindow()->isVisible();
}

bool TfrmMain::OpenAtExit(const std::optional<bool>& Noted, const QWidget* Shown) const {
    return Noted.value_or(Shown != nullptr && Shown->isVisible());
}

// No box can be shown without a display: a failure to save goes to standard error.
void TfrmMain::EndOutsideEventLoop() {
    SetErrorBoxHook([](const QString& /*Caption*/, const QString& Text) {
        std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
    });
    NoteWindowsAtExit();
    FormDestroy(this);
}
