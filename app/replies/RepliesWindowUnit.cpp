/*
 * Builds the rules' window and turns its buttons into calls on the model and the engine. A click
 * runs its handler inside RunGuarded; the handlers that add, delete or move a rule read the
 * current row first, change the model, then select a row again, because the model's reset clears
 * the selection. Buttons and status line follow signals: a reset or a new current row leads to
 * UpdateButtons, changed cells to ShowCurrentStatus.
 */
#include "RepliesWindowUnit.h"

#include "CodePageUnit.h"
#include "CsvDialogUnit.h"
#include "ErrorBoxUnit.h"
#include "LanguageUnit.h"
#include "RepliesModelUnit.h"
#include "ReplyFileUnit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int WindowWidth = 900;
constexpr int WindowHeight = 420;

// Used when ChooseImportFile is not set. btnImportClick tests for that at each click, so a
// replacement may be set after construction.
QString DefaultChooseImportFile(QWidget* Owner) {
    return ChooseCsvToOpen(Owner, QCoreApplication::translate("TfrmReplies", "导入..."));
}

QString DefaultChooseExportFile(QWidget* Owner) {
    return ChooseCsvToSave(Owner, QCoreApplication::translate("TfrmReplies", "导出..."));
}

} // namespace

TfrmReplies::TfrmReplies(TReplyEngine& Engine, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FEngine(Engine) {
    setObjectName(QStringLiteral("frmReplies"));
    SetKeptText(this, "windowTitle", this, QT_TR_NOOP("自动应答"));
    // The rules' errors were made in the language of the program's start.
    FEngine.RetranslateErrors();
    // The order matters: ConnectHandlers needs the selection model that setModel creates in
    // BuildControls, and UpdateButtons needs the buttons and the status line.
    BuildControls();
    ConnectHandlers();
    resize(WindowWidth, WindowHeight);
    UpdateButtons();
}

void TfrmReplies::BuildControls() {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(6, 6, 6, 4);
    Layout->setSpacing(4);

    auto* EditRow = new QHBoxLayout();
    // Buttons enter the row in the order of the calls, so the stretch added between btnZero and
    // btnImport pushes import and export to the right edge.
    auto AddButton = [this, EditRow](const char* Name, const char* Caption) {
        auto* Button = new QPushButton(this);
        Button->setObjectName(QString::fromLatin1(Name));
        SetKeptText(Button, "text", this, Caption);
        EditRow->addWidget(Button);
        return Button;
    };
    btnAdd = AddButton("btnAdd", QT_TR_NOOP("添加"));
    btnDelete = AddButton("btnDelete", QT_TR_NOOP("删除"));
    btnUp = AddButton("btnUp", QT_TR_NOOP("上移"));
    btnDown = AddButton("btnDown", QT_TR_NOOP("下移"));
    btnZero = AddButton("btnZero", QT_TR_NOOP("计数清零"));
    EditRow->addStretch(1);
    btnImport = AddButton("btnImport", QT_TR_NOOP("导入..."));
    btnExport = AddButton("btnExport", QT_TR_NOOP("导出..."));
    Layout->addLayout(EditRow);

    Model = new TRepliesModel(FEngine, this);
    tblRules = new QTableView(this);
    tblRules->setObjectName(QStringLiteral("tblRules"));
    SetKeptText(tblRules, "accessibleName", this, QT_TR_NOOP("自动应答"));
    tblRules->setModel(Model);
    tblRules->setItemDelegate(new TRepliesDelegate(tblRules));
    tblRules->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblRules->setSelectionMode(QAbstractItemView::SingleSelection);
    tblRules->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    tblRules->verticalHeader()->setDefaultSectionSize(tblRules->fontMetrics().height() + 8);
    QHeaderView* Header = tblRules->horizontalHeader();
    // Sections exist only once the model is set. The mode for all columns comes first, since it
    // would overwrite the data column's Stretch; that column takes the width left over and so gets
    // no size below.
    Header->setSectionResizeMode(QHeaderView::Interactive);
    Header->setSectionResizeMode(RuleDataColumn, QHeaderView::Stretch);
    Header->resizeSection(RuleSelectedColumn, 44);
    Header->resizeSection(RuleNameColumn, 100);
    Header->resizeSection(RuleMatchColumn, 180);
    Header->resizeSection(RuleActionColumn, 96);
    Header->resizeSection(RuleHexColumn, 64);
    Header->resizeSection(RuleCheckColumn, 72);
    Header->resizeSection(RuleDelayColumn, 72);
    Header->resizeSection(RuleTimesColumn, 48);
    Header->resizeSection(RuleHitsColumn, 48);
    Layout->addWidget(tblRules, 1);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // Messages are shown as written; Qt's automatic detection could take text with tags for rich
    // text.
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setFrameShape(QFrame::StyledPanel);
    lblStatus->setFrameShadow(QFrame::Sunken);
    Layout->addWidget(lblStatus);
}

void TfrmReplies::ConnectHandlers() {
    // Binds a handler to its button and wraps it, since an exception must not pass through Qt's
    // signal dispatch.
    auto Guard = [this](void (TfrmReplies::*Handler)(QObject*), QObject* Sender) {
        return [this, Handler, Sender] { RunGuarded([&] { (this->*Handler)(Sender); }); };
    };
    connect(btnAdd, &QPushButton::clicked, this, Guard(&TfrmReplies::btnAddClick, btnAdd));
    connect(btnDelete, &QPushButton::clicked, this, Guard(&TfrmReplies::btnDeleteClick, btnDelete));
    connect(btnUp, &QPushButton::clicked, this, Guard(&TfrmReplies::btnUpClick, btnUp));
    connect(btnDown, &QPushButton::clicked, this, Guard(&TfrmReplies::btnDownClick, btnDown));
    connect(btnZero, &QPushButton::clicked, this, Guard(&TfrmReplies::btnZeroClick, btnZero));
    connect(btnImport, &QPushButton::clicked, this, Guard(&TfrmReplies::btnImportClick, btnImport));
    connect(btnExport, &QPushButton::clicked, this, Guard(&TfrmReplies::btnExportClick, btnExport));
    connect(tblRules->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateButtons(); });
    // The selection model resets without emitting currentRowChanged, so the reset needs a
    // connection of its own.
    connect(Model, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
    connect(Model, &QAbstractItemModel::dataChanged, this, [this] { ShowCurrentStatus(); });
}

void TfrmReplies::ShowStatus(const std::string& Text) {
    FStatus = Text;
    ShowCurrentStatus();
}

void TfrmReplies::EngineChanged() {
    Model->Refresh();
}

// Goes from the weakest text to the strongest, each overwriting the last. With a failure in the
// engine, a current rule that has an error shows that error, and moving to one without brings the
// failure back.
void TfrmReplies::ShowCurrentStatus() {
    const int Row = CurrentRow();
    std::string Text = FStatus;
    if (!FEngine.LastFailure().empty())
        Text = FEngine.LastFailure();
    if (Row >= 0 && Row < Model->rowCount() && !FEngine.RuleError(static_cast<size_t>(Row)).empty())
        Text = FEngine.RuleError(static_cast<size_t>(Row));
    lblStatus->setText(QString::fromStdString(GbkToUtf8(Text)));
}

// Gives -1 when nothing is current, as an invalid index does; callers test for it or pass it to
// methods that ignore it.
int TfrmReplies::CurrentRow() const {
    return tblRules->selectionModel()->currentIndex().row();
}

void TfrmReplies::SelectRow(int Row) {
    if (Row < 0 || Row >= Model->rowCount())
        return;
    tblRules->selectionModel()->setCurrentIndex(Model->index(Row, RuleNameColumn),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
}

// Of 3 rows, row 0 enables Down but not Up, and row 2 Up but not Down. Without a current row
// Delete, Up and Down are all off.
void TfrmReplies::UpdateButtons() {
    const int Row = CurrentRow();
    const bool Chosen = Row >= 0 && Row < Model->rowCount();
    btnDelete->setEnabled(Chosen);
    btnUp->setEnabled(Chosen && Row > 0);
    btnDown->setEnabled(Chosen && Row + 1 < Model->rowCount());
    ShowCurrentStatus();
}

void TfrmReplies::btnAddClick(QObject* /*Sender*/) {
    // Below the current row, or at the end without one: with row 1 current the new rule lands in
    // row 2. Taken before the insert, whose reset clears the current row.
    const int Row = CurrentRow() < 0 ? Model->rowCount() : CurrentRow() + 1;
    if (Model->InsertRule(Row, TReplyRule()))
        SelectRow(Row);
}

void TfrmReplies::btnDeleteClick(QObject* /*Sender*/) {
    const int Row = CurrentRow();
    Model->RemoveRule(Row);
    // Selects the row that moved up, or the new last one: deleting row 2 of 3 gives min(2, 1) = 1.
    // Deleting the only row gives -1, which SelectRow ignores.
    SelectRow(std::min(Row, Model->rowCount() - 1));
}

void TfrmReplies::btnUpClick(QObject* /*Sender*/) {
    const int Row = CurrentRow();
    if (Model->MoveRule(Row, -1))
        SelectRow(Row - 1);
}

void TfrmReplies::btnDownClick(QObject* /*Sender*/) {
    const int Row = CurrentRow();
    if (Model->MoveRule(Row, 1))
        SelectRow(Row + 1);
}

void TfrmReplies::btnZeroClick(QObject* /*Sender*/) {
    FEngine.ZeroHits();
    ShowCurrentStatus();
}

void TfrmReplies::btnImportClick(QObject* /*Sender*/) {
    const QString FileName = (ChooseImportFile ? ChooseImportFile : DefaultChooseImportFile)(this);
    if (FileName.isEmpty())
        return;
    // A file that cannot be read leaves the rules as they were.
    Model->SetRules(ReplyFile::Load(FileName.toStdString()));
    SelectRow(0);
}

void TfrmReplies::btnExportClick(QObject* /*Sender*/) {
    const QString FileName = (ChooseExportFile ? ChooseExportFile : DefaultChooseExportFile)(this);
    if (FileName.isEmpty())
        return;
    ReplyFile::Save(FileName.toStdString(), FEngine.Rules());
}

void TfrmReplies::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() != QEvent::LanguageChange)
        return;
    RetranslateKept(this);
    FEngine.RetranslateErrors();
    // The model translates its captions when asked, so the view only has to be told to ask again.
    emit Model->headerDataChanged(Qt::Horizontal, 0, RepliesColumnCount - 1);
    Model->Refresh();
}
