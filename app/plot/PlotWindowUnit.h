#pragma once
// The window "波形显示": the plot's kept sets drawn as curves, one a channel, with its choices
// (format, axis, span, Y scale, bound), pause, clear and export. It shows the program's feed,
// which takes values from the moment the port opens whether the window is open or not.
//
// It draws only when something new is there, at most DrawsPerSecond times a second, and at most
// two points per pixel column and channel (the column's extremes). While paused, the wheel
// zooms and a drag pans on both axes, and the status line shows the values at the mouse. From
// the keyboard (the plot focused): + and − zoom, the arrows pan, Home shows the followed span
// again, and the status line shows the values at the middle of the span; a key pauses first.

#include "ChannelBoxUnit.h"
#include "ElidedLabelUnit.h"
#include "WaveFeedUnit.h"
#include "WaveSettingsUnit.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QKeyEvent;
class QMouseEvent;
class QPushButton;
class QSpinBox;
class QTimer;
class QVBoxLayout;

class TfrmPlot : public QWidget {
    Q_OBJECT

public:
    static constexpr int DrawsPerSecond = 25;
    static constexpr size_t PaletteSize = 32;

    // Feed must outlive the window.
    explicit TfrmPlot(TWaveFeed& Feed, QWidget* Parent = nullptr);
    ~TfrmPlot() override;

    void ApplySettings(const TWaveSettings& Settings);
    void CollectSettings(TWaveSettings& Settings) const;

    // The colour of a channel: a palette that reads well on white.
    static QColor ChannelColour(size_t Channel);

    // Handlers.
    void cbbFormatChange(QObject* Sender);
    void chkSignedClick(QObject* Sender);
    void btnPauseClick(QObject* Sender);
    void btnClearClick(QObject* Sender);
    void btnExportClick(QObject* Sender);
    void edtMostSetsChange(QObject* Sender);

    bool Paused() const { return FPaused; }
    // Draws now what is new (the draw timer's tick).
    void Draw();
    // The number of draws so far; tests and benchmarks read it.
    uint64_t Draws() const { return FDraws; }
    bool DrawPending() const;
    // The X span the curves show.
    std::pair<double, double> XRange() const;
    // The cursor readout for a mouse at pixel X of the plot (empty while following).
    QString CursorText(int PixelX) const;
    // Writes the plot as a picture, with a legend of the channels shown; false when it could
    // not be written.
    bool SavePicture(const QString& FileName);

    // The export's file dialog: returns the chosen path and filter, empty when cancelled.
    std::function<QString(QWidget* Owner, QString& Filter)> ChooseSaveFile;

    // Controls, each also named by its objectName.
    QComboBox* cbbFormat;
    QCheckBox* chkSigned;
    QComboBox* cbbAxis;
    QComboBox* cbbSpan;
    QCheckBox* chkAutoY;
    QDoubleSpinBox* edtYMin;
    QDoubleSpinBox* edtYMax;
    QSpinBox* edtMostSets;
    QLabel* lblMemory; // what the bound typed in costs, before it is taken
    QPushButton* btnPause;
    QPushButton* btnClear;
    QPushButton* btnExport;
    QCustomPlot* Plot;
    QWidget* ChannelPanel;
    TElidedLabel* lblStatus;
    TElidedLabel* lblCursor;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    QWidget* BuildChoices();
    void ScheduleDraw();
    void ViewChanged();
    void DrawCurves(double X0, double X1);
    void ScaleY();
    void SyncChannels();
    void ShowStatus();
    void ShowAxisLabel();
    int SpanSeconds() const;
    TWaveAxis Axis() const;
    // The span shown while following: the newest sets, or the whole record.
    std::pair<double, double> FollowRange() const;
    void ExportFile(const QString& FileName, bool Png);
    bool PlotKeyPress(const QKeyEvent* Event);
    void ShowCursor(int PixelX);
    void FitYTicks();
    void ShowMemory();

    TWaveFeed& FFeed;
    QTimer* FDrawTimer;
    QElapsedTimer FSinceDraw;
    QVBoxLayout* FChannelLayout;
    std::vector<TChannelBox*> FChannelBoxes;
    std::vector<TWavePoint> FPoints;
    TWaveColumns FColumns; // the sets of each pixel column, found once a draw
    uint64_t FDrawnGeneration = ~uint64_t{0};
    bool FViewDirty = true;
    bool FPaused = false;
    bool FSettingRange = false; // the window sets the axes itself: no view change
    uint64_t FDraws = 0;
    int FCursorX = -1;          // the pixel the readout is for; -1 for none
    size_t FMemoryChannels = 0; // the channels lblMemory counted
};
