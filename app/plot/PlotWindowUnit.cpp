/*
 * Shows the sets of a feed as live curves that can be paused, browsed and exported. New data and
 * changed choices lead to ScheduleDraw, whose single-shot timer calls Draw. Draw brings the
 * channel boxes into step with the store, sets the X range, reduces the sets to pixel columns,
 * fills the graphs and then fits the Y axis to them. FViewDirty and the store's generation decide
 * whether the curves need drawing, and FSettingRange tells ranges set by the code from those the
 * user drags. While paused, Draw leaves both ranges as they are.
 */
#include "PlotWindowUnit.h"

#include "CodePageUnit.h"
#include "ErrorBoxUnit.h"
#include "LanguageUnit.h"
#include "SysUtilsUnit.h"
#include "WaveCsvUnit.h"
#include "WaveReduceUnit.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Dark and middle tones only: each stands out on the white plot and from its neighbours.
const char* const Palette[TfrmPlot::PaletteSize] = {
    "#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
    "#9a9a00", "#0f9fb0", "#1b9e77", "#d95f02", "#7570b3", "#e7298a", "#66a61e", "#c79300",
    "#a6761d", "#444444", "#000080", "#800000", "#008080", "#808000", "#800080", "#004d00",
    "#b8860b", "#4b0082", "#c71585", "#2f4f4f", "#8b4513", "#006400", "#483d8b", "#b22222"};

// Indexed by cbbSpan's current index, so the order must match the items BuildChoices gives that
// box.
const int SpanChoices[] = {1, 2, 5, 10, 30, 60, 300, 600, 1800, 3600, TWaveSettings::WholeRecord};

// The accessible name follows the interface's language, as the visible texts do.
template <class T>
T* Named(T* Widget, const char* Name, const QObject* Context, const char* Accessible) {
    Widget->setObjectName(QLatin1String(Name));
    SetKeptText(Widget, "accessibleName", Context, Accessible);
    return Widget;
}

// A button or box whose caption is its accessible name too.
template <class T>
T* Captioned(T* Widget, const char* Name, const QObject* Context, const char* Caption) {
    SetKeptText(Widget, "text", Context, Caption);
    return Named(Widget, Name, Context, Caption);
}

// A channel's name as the window shows it: the names the program gives ("通道 1", "寄存器 40",
// as the CSV keeps them) in the interface's language, names from the data as they came.
QString ShownChannelName(const std::string& Name) {
    // The anchors make the whole name match: "通道 1" is translated, while "通道 1a" is shown as it
    // came.
    static const QRegularExpression Given(QStringLiteral("^(通道|寄存器) (\\d+)$"));
    const QString Text = QString::fromStdString(Name);
    const QRegularExpressionMatch Match = Given.match(Text);
    if (!Match.hasMatch())
        return Text;
    return (Match.captured(1) == QStringLiteral("通道") ? TfrmPlot::tr("通道 %1")
                                                        : TfrmPlot::tr("寄存器 %1"))
        .arg(Match.captured(2));
}

} // namespace

QColor TfrmPlot::ChannelColour(size_t Channel) {
    // Colours repeat after the palette's end: channel 32 gets the colour of channel 0.
    return QColor(QLatin1String(Palette[Channel % PaletteSize]));
}

TfrmPlot::TfrmPlot(TWaveFeed& Feed, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FFeed(Feed), FDrawTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("frmPlot"));
    SetKeptText(this, "windowTitle", this, QT_TR_NOOP("波形显示"));
    SetKeptText(this, "accessibleName", this, QT_TR_NOOP("波形显示"));
    resize(900, 560);

    Plot = Named(new QCustomPlot(this), "Plot", this, QT_TR_NOOP("波形"));
    Plot->setNotAntialiasedElements(QCP::aeAll);
    // These two lines only pick the directions. Dragging and zooming start to work when
    // btnPauseClick turns the interactions on.
    Plot->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    Plot->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    // Tracking delivers mouse moves with no button held, which the readout in eventFilter depends
    // on.
    Plot->setMouseTracking(true);
    Plot->setFocusPolicy(Qt::StrongFocus);
    Plot->installEventFilter(this);
    // The readout follows a drag or a zoom at once: the values under the cursor changed.
    connect(Plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
        ViewChanged();
        if (FPaused && FCursorX >= 0)
            ShowCursor(FCursorX);
    });
    connect(Plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this] { ViewChanged(); });
    Plot->legend->setVisible(false); // only in the exported picture

    ChannelPanel = Named(new QWidget, "ChannelPanel", this, QT_TR_NOOP("通道"));
    FChannelLayout = new QVBoxLayout(ChannelPanel);
    FChannelLayout->setContentsMargins(4, 4, 4, 4);
    // The stretch stays the last item, since SyncChannels inserts box n at index n, ahead of it.
    // It keeps the boxes together at the top.
    FChannelLayout->addStretch(1);
    auto* Scroll = new QScrollArea(this);
    Scroll->setWidget(ChannelPanel);
    Scroll->setWidgetResizable(true);
    // Wide enough for a channel's line beside the scroll bar: values are never behind it.
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A throwaway box, made only to be measured, since no channel exists yet. The 8 below is the
    // panel's left and right margins of 4 each.
    const TChannelBox Sample(QColor(Qt::black));
    Scroll->setMinimumWidth(Sample.minimumSizeHint().width() + 8 +
                            Scroll->verticalScrollBar()->sizeHint().width() +
                            2 * Scroll->frameWidth());

    auto* Splitter = new QSplitter(this);
    Splitter->addWidget(Plot);
    Splitter->addWidget(Scroll);
    Splitter->setStretchFactor(0, 1);

    // Neither line widens the window: with many channels they are cut, whole in the tooltip.
    lblStatus = Named(new TElidedLabel(this), "lblStatus", this, QT_TR_NOOP("状态"));
    lblCursor = Named(new TElidedLabel(this), "lblCursor", this, QT_TR_NOOP("光标读数"));
    lblCursor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* StatusRow = new QHBoxLayout;
    lblStatus->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); // whole if it can
    StatusRow->addWidget(lblStatus);
    StatusRow->addWidget(lblCursor, 1);

    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(BuildChoices());
    Layout->addWidget(Splitter, 1);
    Layout->addLayout(StatusRow);

    // Single shot, so a tick draws once and the next change has to start the timer again.
    FDrawTimer->setSingleShot(true);
    connect(FDrawTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { Draw(); }); });
    FSinceDraw.start();
    FFeed.OnChanged = [this] { ScheduleDraw(); };
    ChooseSaveFile = [](QWidget* Owner, QString& Filter) {
        return QFileDialog::getSaveFileName(Owner, tr("导出..."), QString(),
                                            tr("CSV 文件 (*.csv);;PNG 图片 (*.png)"), &Filter);
    };
    // Gives the controls their first values, so it has to come after BuildChoices has made them.
    ApplySettings(TWaveSettings{});
}

TfrmPlot::~TfrmPlot() {
    // The feed outlives the window and its callback holds this, so a later change would call into
    // a destroyed object.
    FFeed.OnChanged = nullptr;
    // A bound typed and not yet taken is taken as the box goes, after this window's part of it
    // has gone: its handlers must not run then.
    for (QObject* Box : {static_cast<QObject*>(edtMostSets),
                         static_cast<QObject*>(edtMostSets->findChild<QLineEdit*>())})
        if (Box != nullptr)
            Box->blockSignals(true);
}

QWidget* TfrmPlot::BuildChoices() {
    // Two rows, so that the window fits a screen 1024 pixels wide: what is read and shown, then
    // the vertical axis and what is kept.
    auto* Row = new QWidget(this);
    auto* Rows = new QVBoxLayout(Row);
    Rows->setContentsMargins(0, 0, 0, 0);
    auto* Layout = new QHBoxLayout;
    auto* SecondRow = new QHBoxLayout;
    Rows->addLayout(Layout);
    Rows->addLayout(SecondRow);
    auto AddLabelled = [&](const char* Caption, QWidget* Control) {
        auto* Label = new QLabel(Row);
        SetKeptText(Label, "text", this, Caption);
        Label->setBuddy(Control);
        Layout->addWidget(Label);
        Layout->addWidget(Control);
    };

    cbbFormat = Named(new QComboBox(Row), "cbbFormat", this, QT_TR_NOOP("数据格式"));
    // cbbFormatChange casts the index to TWaveFormat and ApplySettings casts it back, so these
    // items must keep the order of the enum's values.
    SetKeptItems(cbbFormat, this,
                 {QT_TR_NOOP("文本"), QT_TR_NOOP("二进制浮点"), QT_TR_NOOP("Modbus 寄存器")});
    AddLabelled(QT_TR_NOOP("数据格式"), cbbFormat);
    chkSigned = Captioned(new QCheckBox(Row), "chkSigned", this, QT_TR_NOOP("有符号"));
    SetKeptText(chkSigned, "toolTip", this, QT_TR_NOOP("寄存器按有符号 16 位数读取"));
    Layout->addWidget(chkSigned);

    cbbAxis = Named(new QComboBox(Row), "cbbAxis", this, QT_TR_NOOP("横轴"));
    // Axis() takes index 1 as the number axis and any other index as seconds.
    SetKeptItems(cbbAxis, this, {QT_TR_NOOP("时间(秒)"), QT_TR_NOOP("序号")});
    AddLabelled(QT_TR_NOOP("横轴"), cbbAxis);

    cbbSpan = Named(new QComboBox(Row), "cbbSpan", this, QT_TR_NOOP("显示时长"));
    SetKeptItems(cbbSpan, this,
                 {QT_TR_NOOP("1 秒"), QT_TR_NOOP("2 秒"), QT_TR_NOOP("5 秒"), QT_TR_NOOP("10 秒"),
                  QT_TR_NOOP("30 秒"), QT_TR_NOOP("1 分钟"), QT_TR_NOOP("5 分钟"),
                  QT_TR_NOOP("10 分钟"), QT_TR_NOOP("30 分钟"), QT_TR_NOOP("1 小时"),
                  QT_TR_NOOP("全部")});
    AddLabelled(QT_TR_NOOP("显示时长"), cbbSpan);

    // Alt and the letter press them; the Chinese captions show the letter as Qt's own do.
    btnPause = Named(new QPushButton(Row), "btnPause", this, QT_TR_NOOP("暂停"));
    SetKeptText(btnPause, "text", this, QT_TR_NOOP("暂停(&P)"));
    btnClear = Named(new QPushButton(Row), "btnClear", this, QT_TR_NOOP("清空"));
    SetKeptText(btnClear, "text", this, QT_TR_NOOP("清空(&C)"));
    btnExport = Named(new QPushButton(Row), "btnExport", this, QT_TR_NOOP("导出..."));
    SetKeptText(btnExport, "text", this, QT_TR_NOOP("导出(&E)..."));
    Layout->addStretch(1);
    for (QPushButton* Button : {btnPause, btnClear, btnExport})
        Layout->addWidget(Button);

    // AddLabelled captured Layout by reference, so from here on it fills the second row too.
    Layout = SecondRow;
    chkAutoY = Captioned(new QCheckBox(Row), "chkAutoY", this, QT_TR_NOOP("纵轴自动"));
    Layout->addWidget(chkAutoY);
    for (QDoubleSpinBox** Box : {&edtYMin, &edtYMax}) {
        *Box = new QDoubleSpinBox(Row);
        (*Box)->setRange(-1e9, 1e9);
        (*Box)->setDecimals(3);
    }
    Named(edtYMin, "edtYMin", this, QT_TR_NOOP("纵轴最小值"));
    Named(edtYMax, "edtYMax", this, QT_TR_NOOP("纵轴最大值"));
    AddLabelled(QT_TR_NOOP("最小"), edtYMin);
    AddLabelled(QT_TR_NOOP("最大"), edtYMax);

    edtMostSets = Named(new QSpinBox(Row), "edtMostSets", this, QT_TR_NOOP("最多保留点数"));
    edtMostSets->setRange(static_cast<int>(TWaveStore::LeastLimit),
                          static_cast<int>(TWaveStore::MostLimit));
    edtMostSets->setSingleStep(1000);
    // Without keyboard tracking, valueChanged comes once a number is taken, so the store's limit
    // is not set to each half-typed one.
    edtMostSets->setKeyboardTracking(false);
    AddLabelled(QT_TR_NOOP("最多保留点数"), edtMostSets);
    lblMemory = Named(new QLabel(Row), "lblMemory", this, QT_TR_NOOP("所需内存"));
    Layout->addWidget(lblMemory);
    Layout->addStretch(1);

    auto Guarded = [](auto Handler) { return [Handler] { RunGuarded(Handler); }; };
    // activated comes only from the user's choice, so setCurrentIndex in ApplySettings does not
    // set the feed's format again.
    connect(cbbFormat, qOverload<int>(&QComboBox::activated), this,
            Guarded([this] { cbbFormatChange(cbbFormat); }));
    connect(chkSigned, &QCheckBox::toggled, this, Guarded([this] { chkSignedClick(chkSigned); }));
    connect(btnPause, &QPushButton::clicked, this, Guarded([this] { btnPauseClick(btnPause); }));
    connect(btnClear, &QPushButton::clicked, this, Guarded([this] { btnClearClick(btnClear); }));
    connect(btnExport, &QPushButton::clicked, this, Guarded([this] { btnExportClick(btnExport); }));
    connect(edtMostSets, qOverload<int>(&QSpinBox::valueChanged), this,
            Guarded([this] { edtMostSetsChange(edtMostSets); }));
    // As it is typed: the spin box itself tells of a value only once it is taken.
    connect(edtMostSets->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this] { ShowMemory(); });
    // Unlike activated, currentIndexChanged also follows changes made by code, so ApplySettings
    // marks the view for drawing through it.
    for (QComboBox* Box : {cbbAxis, cbbSpan})
        connect(Box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this] { ViewChanged(); });
    connect(chkAutoY, &QCheckBox::toggled, this, [this](bool Auto) {
        edtYMin->setEnabled(!Auto);
        edtYMax->setEnabled(!Auto);
        ViewChanged();
    });
    for (QDoubleSpinBox* Box : {edtYMin, edtYMax})
        connect(Box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                [this] { ViewChanged(); });
    return Row;
}

// The format, the sign and the bound are shown from the feed, not from Settings, so the feed must
// already hold them when this is called. The window's own choices come from Settings.
void TfrmPlot::ApplySettings(const TWaveSettings& Settings) {
    if (!Settings.Geometry.isEmpty())
        restoreGeometry(Settings.Geometry);
    cbbFormat->setCurrentIndex(static_cast<int>(FFeed.Format()));
    chkSigned->setChecked(FFeed.Signed());
    chkSigned->setEnabled(FFeed.Format() == TWaveFormat::Modbus);
    cbbAxis->setCurrentIndex(Settings.Axis == TWaveAxis::Number ? 1 : 0);
    const auto Span =
        std::find(std::begin(SpanChoices), std::end(SpanChoices), Settings.SpanSeconds);
    // A span that is not among the choices falls back to index 3, which is 10 seconds.
    cbbSpan->setCurrentIndex(Span == std::end(SpanChoices) ? 3
                                                           : static_cast<int>(Span - SpanChoices));
    edtYMin->setValue(Settings.YMin);
    edtYMax->setValue(Settings.YMax);
    chkAutoY->setChecked(Settings.AutoY);
    // toggled is not sent when the box already has this state, so the two edits are set here as
    // well.
    edtYMin->setEnabled(!Settings.AutoY);
    edtYMax->setEnabled(!Settings.AutoY);
    // The value comes from the store; without the blocker edtMostSetsChange would send it straight
    // back as a new limit.
    const QSignalBlocker Quiet(edtMostSets);
    edtMostSets->setValue(static_cast<int>(FFeed.Store().Limit()));
    ShowMemory();
}

// The bound as typed, for the channels there are (one at least): the values, their times and
// their pyramids, in binary units.
void TfrmPlot::ShowMemory() {
    // Kept so that SyncChannels can tell when the number of channels has changed and the estimate
    // is out of date.
    FMemoryChannels = std::max<size_t>(1, FFeed.Store().Channels());
    bool Number = false;
    // An empty or unreadable text leaves Number false, and the last taken value is used. A number
    // outside the box's range is clamped, as the limit itself could not go there.
    const int Typed = edtMostSets->cleanText().toInt(&Number);
    const auto Sets = static_cast<size_t>(std::clamp(
        Number ? Typed : edtMostSets->value(), edtMostSets->minimum(), edtMostSets->maximum()));
    const double Bytes = static_cast<double>(TWaveStore::BytesFor(Sets, FMemoryChannels));
    // 1610612736 bytes give "1.5 GB". Below 1 GB the size is rounded up to whole megabytes, so
    // 1500000 bytes give "2 MB" and a small need is not shown as 0.
    const QString Size =
        Bytes >= 1 << 30 ? QString::number(Bytes / (1 << 30), 'f', 1) + QStringLiteral(" GB")
                         : QString::number(std::ceil(Bytes / (1 << 20))) + QStringLiteral(" MB");
    lblMemory->setText(tr("约 %1").arg(Size));
    lblMemory->setToolTip(tr("保留这么多组（%1 个通道）所需的内存").arg(FMemoryChannels));
}

// The counterpart of ApplySettings. The format, the sign and the bound are read from the feed and
// its store, so a bound typed but not yet taken is not saved.
void TfrmPlot::CollectSettings(TWaveSettings& Settings) const {
    Settings.Geometry = saveGeometry();
    Settings.Format = FFeed.Format();
    Settings.Signed = FFeed.Signed();
    Settings.Axis = Axis();
    Settings.SpanSeconds = SpanSeconds();
    Settings.AutoY = chkAutoY->isChecked();
    Settings.YMin = edtYMin->value();
    Settings.YMax = edtYMax->value();
    Settings.MostSets = static_cast<int>(FFeed.Store().Limit());
}

int TfrmPlot::SpanSeconds() const {
    // A combo box with nothing selected has index -1; the clamp turns that into the first choice
    // instead of reading before the array.
    return SpanChoices[std::clamp(cbbSpan->currentIndex(), 0,
                                  static_cast<int>(std::size(SpanChoices)) - 1)];
}

TWaveAxis TfrmPlot::Axis() const {
    return cbbAxis->currentIndex() == 1 ? TWaveAxis::Number : TWaveAxis::Seconds;
}

void TfrmPlot::cbbFormatChange(QObject* /*Sender*/) {
    FFeed.SetFormat(static_cast<TWaveFormat>(cbbFormat->currentIndex()));
    // The sign applies to registers only, so the box is usable just for the Modbus format.
    chkSigned->setEnabled(FFeed.Format() == TWaveFormat::Modbus);
    ViewChanged();
}

void TfrmPlot::chkSignedClick(QObject* /*Sender*/) {
    FFeed.SetSigned(chkSigned->isChecked());
}

void TfrmPlot::btnPauseClick(QObject* /*Sender*/) {
    FPaused = !FPaused;
    SetKeptText(btnPause, "text", this, FPaused ? QT_TR_NOOP("继续(&R)") : QT_TR_NOOP("暂停(&P)"));
    SetKeptText(btnPause, "accessibleName", this,
                FPaused ? QT_TR_NOOP("继续") : QT_TR_NOOP("暂停"));
    // Dragging is off while following, because the next draw would put the followed range back.
    Plot->setInteractions(FPaused ? QCP::iRangeDrag | QCP::iRangeZoom : QCP::Interactions());
    lblCursor->SetWholeText(QString());
    // A pixel kept from an earlier pause would make the next range change bring back a readout
    // nobody asked for.
    FCursorX = -1;
    // After resuming, this draw returns a dragged view to the newest sets even if no new data has
    // come.
    ViewChanged();
}

void TfrmPlot::btnClearClick(QObject* /*Sender*/) {
    FFeed.Clear();
    ViewChanged();
}

void TfrmPlot::edtMostSetsChange(QObject* /*Sender*/) {
    FFeed.Store().SetLimit(static_cast<size_t>(edtMostSets->value()));
    ViewChanged();
}

void TfrmPlot::btnExportClick(QObject* /*Sender*/) {
    QString Filter;
    QString FileName = ChooseSaveFile(this, Filter);
    if (FileName.isEmpty())
        return;
    // An ending typed by the user wins over the filter, in either case of letters. Otherwise the
    // filter decides and its ending is added: "run" with the PNG filter becomes "run.png", and
    // "run.txt" with the CSV filter becomes "run.txt.csv".
    bool Png = FileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    if (!Png && !FileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        Png = Filter.contains(QLatin1String("png"));
        FileName += Png ? QStringLiteral(".png") : QStringLiteral(".csv");
    }
    ExportFile(FileName, Png);
}

void TfrmPlot::ExportFile(const QString& FileName, bool Png) {
    std::string Error;
    // SavePicture gives no reason for a failure, so Error stays empty for a picture and the
    // message ends with the file name.
    const bool Done =
        Png ? SavePicture(FileName) : SaveWaveCsv(FFeed.Store(), FileName.toStdString(), Error);
    if (!Done)
        throw Exception(
            Utf8ToGbk((tr("导出失败：") + FileName + QLatin1Char(' ')).toStdString() + Error));
}

bool TfrmPlot::SavePicture(const QString& FileName) {
    // Graph n belongs to channel n, as DrawCurves adds and removes graphs at the end only. Names
    // and legend entries are set here because nothing else needs them.
    for (int Channel = 0; Channel < Plot->graphCount(); ++Channel) {
        QCPGraph* Graph = Plot->graph(Channel);
        Graph->setName(ShownChannelName(FFeed.Store().Name(static_cast<size_t>(Channel))));
        if (Graph->visible())
            Graph->addToLegend();
        else
            Graph->removeFromLegend();
    }
    Plot->legend->setVisible(true);
    // The result is kept rather than returned at once, so the legend is hidden again after a
    // failed save too.
    const bool Saved = Plot->savePng(FileName);
    Plot->legend->setVisible(false);
    Plot->replot(QCustomPlot::rpQueuedReplot);
    return Saved;
}

void TfrmPlot::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // ScheduleDraw ignores changes while the window is hidden, so showing it has to ask for a
    // draw.
    ViewChanged();
}

void TfrmPlot::ViewChanged() {
    // Draw and the Home key set the axes themselves. Without this check their rangeChanged signals
    // would mark the view dirty and start the timer again.
    if (FSettingRange)
        return;
    FViewDirty = true;
    ScheduleDraw();
}

// At most DrawsPerSecond draws; nothing while the window is hidden.
void TfrmPlot::ScheduleDraw() {
    // A running timer already has a draw due, and further changes simply join it.
    if (!isVisible() || FDrawTimer->isActive())
        return;
    // 25 draws a second are 40 ms apart: 15 ms after the last draw the wait is 25 ms, and after a
    // longer quiet time it is 0, so the draw comes as soon as the event loop is free.
    const qint64 Wait = 1000 / DrawsPerSecond - FSinceDraw.elapsed();
    FDrawTimer->start(static_cast<int>(std::max<qint64>(0, Wait)));
}

bool TfrmPlot::DrawPending() const {
    return FDrawTimer->isActive();
}

std::pair<double, double> TfrmPlot::FollowRange() const {
    const TWaveStore& Store = FFeed.Store();
    const TWaveAxis Along = Axis();
    const int Span = SpanSeconds();
    // With no sets there is no last index to read, so an empty axis from 0 is given.
    if (Store.Empty())
        return {0, Span == TWaveSettings::WholeRecord ? 10.0 : Span};
    const size_t Last = Store.Size() - 1;
    size_t First = 0;
    // With a span of 10 on the time axis, a newest set at 4 s gives 0 to 10, and one at 25 s gives
    // 15 to 25.
    if (Span != TWaveSettings::WholeRecord) {
        // From 0, filled from the left until the span is full; then it scrolls.
        if (Along == TWaveAxis::Seconds)
            return {std::max(0.0, Store.Seconds(Last) - Span),
                    std::max<double>(Span, Store.Seconds(Last))};
        // The span is in seconds on the number axis too: its first set is found by time and then
        // turned into a number by WaveX.
        First = FirstSetFrom(Store, TWaveAxis::Seconds, Store.Seconds(Last) - Span);
    }
    const double X0 = WaveX(Store, Along, First);
    const double X1 = WaveX(Store, Along, Last);
    // A single set would give a range of no width, so it is widened by 1.
    return {X0, X1 > X0 ? X1 : X0 + 1};
}

std::pair<double, double> TfrmPlot::XRange() const {
    return {Plot->xAxis->range().lower, Plot->xAxis->range().upper};
}

void TfrmPlot::Draw() {
    // Restarted before the work, so the time a draw takes counts towards the wait for the next
    // one.
    FSinceDraw.restart();
    ShowStatus();
    // This must come before DrawCurves, which looks up a box for every graph. Together with the
    // status line it runs even when the curves stay as they are, so names, counts and newest
    // values go on changing during a pause.
    SyncChannels();
    const bool Moved = FFeed.Store().Generation() != FDrawnGeneration;
    // While paused, new data alone does not redraw the curves; only a changed view does.
    if (!FViewDirty && (FPaused || !Moved))
        return;
    ++FDraws;
    FSettingRange = true;
    ShowAxisLabel();
    if (!FPaused) {
        const auto [X0, X1] = FollowRange();
        Plot->xAxis->setRange(X0, X1);
    }
    // The range is read back from the axis, so one path serves both the followed span and a range
    // the user dragged to while paused.
    DrawCurves(Plot->xAxis->range().lower, Plot->xAxis->range().upper);
    // ScaleY measures the points in the graphs, so it has to follow DrawCurves. While paused the
    // user's own Y range is left alone.
    if (!FPaused)
        ScaleY();
    FitYTicks();
    FSettingRange = false;
    Plot->replot();
    // Noted only when the curves were drawn, so sets that came during a pause still count as new
    // afterwards.
    FDrawnGeneration = FFeed.Store().Generation();
    FViewDirty = false;
}

void TfrmPlot::DrawCurves(double X0, double X1) {
    const TWaveStore& Store = FFeed.Store();
    // Graphs are added and removed at the end, so an index keeps its channel and its colour. The
    // new graph's index is the count less one.
    while (Plot->graphCount() < static_cast<int>(Store.Channels())) {
        QCPGraph* Graph = Plot->addGraph();
        Graph->setPen(QPen(ChannelColour(static_cast<size_t>(Plot->graphCount() - 1)), 1));
    }
    while (Plot->graphCount() > static_cast<int>(Store.Channels()))
        Plot->removeGraph(Plot->graphCount() - 1);
    // The columns depend on the X range and not on the channel, so they are found once and shared
    // by all graphs. At least one column is asked for even if the plot has no width.
    FindWaveColumns(Store, Axis(), X0, X1, std::max(1, Plot->axisRect()->width()), FColumns);
    QVector<QCPGraphData> Data;
    for (int Channel = 0; Channel < Plot->graphCount(); ++Channel) {
        QCPGraph* Graph = Plot->graph(Channel);
        const bool Shown = FChannelBoxes[static_cast<size_t>(Channel)]->isChecked();
        Graph->setVisible(Shown);
        // A hidden channel is left with no points, which saves reducing it. Ticking its box calls
        // ViewChanged, and the next draw fills it again.
        Data.clear();
        if (Shown) {
            ReduceMinMax(Store, static_cast<size_t>(Channel), Axis(), FColumns, FPoints);
            Data.reserve(static_cast<qsizetype>(FPoints.size()));
            for (const TWavePoint& Point : FPoints)
                Data.append(QCPGraphData(Point.X, Point.Y));
        }
        // true tells QCustomPlot that the points are already in ascending X order and need no
        // sorting, so ReduceMinMax has to deliver them that way.
        Graph->data()->set(Data, true);
    }
}

// To what is shown, or to the fixed minimum and maximum.
void TfrmPlot::ScaleY() {
    // A maximum at or below the minimum is lifted just above it: 5 and 3 give a range from 5 to
    // 5.000000001 instead of a reversed one.
    if (!chkAutoY->isChecked()) {
        Plot->yAxis->setRange(edtYMin->value(),
                              std::max(edtYMax->value(), edtYMin->value() + 1e-9));
        return;
    }
    bool Found = false;
    QCPRange Range;
    for (int Channel = 0; Channel < Plot->graphCount(); ++Channel) {
        if (!Plot->graph(Channel)->visible())
            continue;
        bool Has = false;
        // Has stays false for a graph without points, so that its range does not pull the union of
        // the others.
        const QCPRange Own = Plot->graph(Channel)->getValueRange(Has);
        if (Has)
            Range =
                Found ? QCPRange(std::min(Range.lower, Own.lower), std::max(Range.upper, Own.upper))
                      : Own;
        Found = Found || Has;
    }
    if (!Found)
        Range = QCPRange(0, 1);
    // A range of 0 to 10 gets 0.5 on each side. A flat curve has no size to take 5% of, so its
    // level is used, with 1 as the least: 100 gives 95 to 105, and 0 gives -1 to 1.
    const double Margin =
        Range.size() > 0 ? Range.size() * 0.05 : std::max(1.0, std::fabs(Range.lower) * 0.05);
    Plot->yAxis->setRange(Range.lower - Margin, Range.upper + Margin);
}

// As many Y labels as the plot's height holds apart, at its smallest height too.
void TfrmPlot::FitYTicks() {
    const int Height = std::max(1, Plot->axisRect()->height());
    // The ticker may make up to about twice the ticks asked for, at round steps.
    const int Spacing = 3 * QFontMetrics(Plot->yAxis->tickLabelFont()).height();
    // With a font 15 high the spacing is 45: a height of 200 asks for 4 ticks, 600 is held at 5,
    // and 30 still asks for 1.
    Plot->yAxis->ticker()->setTickCount(std::clamp(Height / std::max(1, Spacing), 1, 5));
}

// One box per channel: its colour, its name and its newest value; unticked, it is hidden.
void TfrmPlot::SyncChannels() {
    const TWaveStore& Store = FFeed.Store();
    // Boxes come and go at the end only, so box n stays channel n and the remaining boxes keep
    // their ticks.
    while (FChannelBoxes.size() < Store.Channels()) {
        const size_t Channel = FChannelBoxes.size();
        auto* Box = new TChannelBox(ChannelColour(Channel), ChannelPanel);
        Box->setObjectName(QStringLiteral("chkChannel%1").arg(Channel + 1));
        // Ticked before the signal is connected, so a new box does not ask for another draw in the
        // middle of this one.
        Box->setChecked(true);
        connect(Box, &QCheckBox::toggled, this, [this] { ViewChanged(); });
        FChannelLayout->insertWidget(static_cast<int>(Channel), Box);
        FChannelBoxes.push_back(Box);
    }
    while (FChannelBoxes.size() > Store.Channels()) {
        delete FChannelBoxes.back();
        FChannelBoxes.pop_back();
    }
    // The estimate in lblMemory grows with the channels, so it is made again when their number
    // differs from the one it used.
    if (std::max<size_t>(1, Store.Channels()) != FMemoryChannels)
        ShowMemory();
    for (size_t Channel = 0; Channel < Store.Channels(); ++Channel) {
        const QString Name = ShownChannelName(Store.Name(Channel));
        FChannelBoxes[Channel]->SetNameAndValue(Name, ValueText(Store.Newest(Channel)));
        FChannelBoxes[Channel]->setAccessibleName(Name);
    }
}

void TfrmPlot::ShowStatus() {
    const TWaveCounts& Counts = FFeed.Store().Counts();
    QString Text = tr("组数 %1  跳过 %2  错误 %3  丢弃 %4")
                       .arg(Counts.Sets)
                       .arg(Counts.Skipped)
                       .arg(Counts.Errors)
                       .arg(Counts.Dropped);
    if (Counts.Extra > 0)
        Text += tr("  超出 32 通道的值 %1").arg(Counts.Extra);
    if (FPaused)
        Text += tr("  已暂停");
    lblStatus->SetWholeText(Text);
}

QString TfrmPlot::CursorText(int PixelX) const {
    const TWaveStore& Store = FFeed.Store();
    if (!FPaused || Store.Empty())
        return {};
    const double X = Plot->xAxis->pixelToCoord(PixelX);
    // Beyond the newest set the search has no set to give, so the index is held at the last one.
    size_t Index = std::min(FirstSetFrom(Store, Axis(), X), Store.Size() - 1);
    // The search gives the first set at or after X; the one before it is taken when it is nearer.
    // With sets at 1.0 and 2.0, X = 1.3 reads the set at 1.0, and a tie keeps the later one.
    if (Index > 0 && X - WaveX(Store, Axis(), Index - 1) < WaveX(Store, Axis(), Index) - X)
        --Index;
    QString Text = Axis() == TWaveAxis::Seconds
                       ? tr("时间 %1 s").arg(Store.Seconds(Index), 0, 'f', 3)
                       : tr("序号 %1").arg(Store.Number(Index));
    // Bounded by both counts, since the store can gain channels before SyncChannels has made their
    // boxes.
    for (size_t Channel = 0; Channel < Store.Channels() && Channel < FChannelBoxes.size();
         ++Channel)
        if (FChannelBoxes[Channel]->isChecked())
            Text += QStringLiteral("  ") + ShownChannelName(Store.Name(Channel)) +
                    QStringLiteral("=") + ValueText(Store.Value(Channel, Index));
    return Text;
}

void TfrmPlot::ShowCursor(int PixelX) {
    // The pixel is kept rather than the set, so that after a zoom or a pan the readout can be
    // worked out again for the same place on the screen.
    FCursorX = PixelX;
    lblCursor->SetWholeText(CursorText(PixelX));
}

bool TfrmPlot::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != Plot)
        return QWidget::eventFilter(Watched, Event);
    // The move is not consumed: QCustomPlot needs it as well, to carry on a drag.
    if (Event->type() == QEvent::MouseMove && FPaused)
        ShowCursor(static_cast<QMouseEvent*>(Event)->pos().x());
    if (Event->type() == QEvent::KeyPress) {
        bool Taken = false;
        RunGuarded([&] { Taken = PlotKeyPress(static_cast<QKeyEvent*>(Event)); });
        // Only a key that PlotKeyPress used stops here; other keys go on to the plot.
        if (Taken)
            return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// + and − zoom the time axis around the middle (with Ctrl, the value axis), the arrows pan by a
// tenth of the span, Home shows the followed span again; the readout shows the middle.
bool TfrmPlot::PlotKeyPress(const QKeyEvent* Event) {
    const int Key = Event->key();
    // Key_Equal lets + zoom without Shift on layouts where both share a key.
    const bool Zoom = Key == Qt::Key_Plus || Key == Qt::Key_Equal || Key == Qt::Key_Minus;
    const bool Pan =
        Key == Qt::Key_Left || Key == Qt::Key_Right || Key == Qt::Key_Up || Key == Qt::Key_Down;
    if (!Zoom && !Pan && Key != Qt::Key_Home)
        return false;
    // While following, the next draw would undo any zoom or pan, so the window is paused first.
    if (!FPaused)
        btnPauseClick(btnPause);
    // Ctrl chooses the axis for zooming only; each arrow has its own axis below.
    QCPAxis* Along = Event->modifiers() & Qt::ControlModifier ? Plot->yAxis : Plot->xAxis;
    // 1.25 is the inverse of 0.8, so − undoes +: a span of 100 becomes 80 and then 100 again.
    if (Zoom)
        Along->scaleRange(Key == Qt::Key_Minus ? 1.25 : 0.8);
    else if (Key == Qt::Key_Left || Key == Qt::Key_Right)
        Plot->xAxis->moveRange((Key == Qt::Key_Left ? -0.1 : 0.1) * Plot->xAxis->range().size());
    else if (Pan)
        Plot->yAxis->moveRange((Key == Qt::Key_Down ? -0.1 : 0.1) * Plot->yAxis->range().size());
    else {
        // Draw does not move the axes during a pause, so Home does it here in the same order: the
        // X range, the curves, then the Y range that fits them. The flag keeps this from counting
        // as a change of view.
        const auto [X0, X1] = FollowRange();
        FSettingRange = true;
        Plot->xAxis->setRange(X0, X1);
        DrawCurves(X0, X1);
        ScaleY();
        FSettingRange = false;
    }
    // Runs after the range has changed, so the values belong to the new middle.
    ShowCursor(Plot->axisRect()->center().x());
    Plot->replot(QCustomPlot::rpQueuedReplot);
    return true;
}

void TfrmPlot::ShowAxisLabel() {
    Plot->xAxis->setLabel(Axis() == TWaveAxis::Seconds ? tr("时间(s)") : tr("序号"));
}

// Texts made from the window's state follow a change of language at once.
void TfrmPlot::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() != QEvent::LanguageChange)
        return;
    RetranslateKept(this);
    ShowMemory();
    if (!Plot->xAxis->label().isEmpty()) // labelled and counted at the first draw
        ShowAxisLabel();
    if (!lblStatus->text().isEmpty())
        ShowStatus();
    // The names the program gives are translated when they are shown, so the boxes have to be
    // filled again.
    SyncChannels();
    if (FPaused && FCursorX >= 0)
        ShowCursor(FCursorX);
    Plot->replot(QCustomPlot::rpQueuedReplot);
}
