/*
 * Switches the interface language by swapping translators, and lets texts already on screen
 * follow. SetKeptText and SetKeptItems store the context class and the source strings in dynamic
 * properties of the target and fill it at once; RetranslateKept later walks an object tree and
 * repeats the fill from those properties. The translators and the current language are file-level
 * state, so ApplyLanguage has to run before RetranslateKept for the new texts to appear.
 */
#include "LanguageUnit.h"

#include "QtLanguageUnit.h"
#include "SettingsSectionUnit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTranslator>
#include <QVariant>

namespace {

const char* const Section = "Interface";
const std::string Key = "Language";
// Where the build puts the program's English catalogue (qt_add_translations).
const QString EnglishCatalogue = QStringLiteral(":/i18n/velmora_en.qm");
// A kept text's source is a dynamic property named after the property it fills.
const QByteArray KeptPrefix = QByteArrayLiteral("velmoraKept.");
const char* const KeptItems = "velmoraKeptItems";

TLanguage Current = TLanguage::Chinese;
QTranslator* ProgramEnglish = nullptr; // installed while the language is English
QTranslator* QtChinese = nullptr;      // installed while it is Chinese

// Nulls the caller's pointer as well, so a repeated call does nothing and ApplyLanguage can take
// null to mean "not installed".
void Remove(QTranslator*& Translator) {
    if (Translator == nullptr)
        return;
    QCoreApplication::removeTranslator(Translator);
    delete Translator;
    Translator = nullptr;
}

// Returns null when the catalogue does not load, so the next ApplyLanguage for English tries
// again.
QTranslator* InstallProgramEnglish() {
    auto* Translator = new QTranslator(QCoreApplication::instance());
    if (!Translator->load(EnglishCatalogue)) {
        delete Translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(Translator);
    return Translator;
}

// Entry 0 of Kept is the translation context and Index picks a source; without a matching
// translation the source itself comes back.
QString Translated(const QStringList& Kept, int Index) {
    return QCoreApplication::translate(Kept.front().toUtf8().constData(),
                                       Kept.at(Index).toUtf8().constData());
}

// Source Index belongs to item Index - 1 because entry 0 is the context. With three sources and
// two items, items 0 and 1 are set and the loop stops at 3.
void RetranslateItems(QComboBox* Box, const QStringList& Kept) {
    for (int Index = 1; Index < Kept.size() && Index <= Box->count(); ++Index)
        Box->setItemText(Index - 1, Translated(Kept, Index));
}

void RetranslateObject(QObject* Object) {
    for (const QByteArray& Name : Object->dynamicPropertyNames()) {
        const QStringList Kept = Object->property(Name.constData()).toStringList();
        // "velmoraKept.text" holds context, source and suffix, and refills "text". The item list's
        // property has no dot after "velmoraKept", so it does not match here.
        if (Name.startsWith(KeptPrefix) && Kept.size() == 3)
            Object->setProperty(Name.mid(KeptPrefix.size()).constData(),
                                Translated(Kept, 1) + Kept.at(2));
    }
    if (auto* Box = qobject_cast<QComboBox*>(Object)) {
        const QVariant Items = Box->property(KeptItems);
        if (Items.isValid())
            RetranslateItems(Box, Items.toStringList());
    }
}

} // namespace

QString LanguageCode(TLanguage Language) {
    return Language == TLanguage::English ? QStringLiteral("en") : QStringLiteral("zh_CN");
}

std::optional<TLanguage> LanguageFromCode(const QString& Code) {
    if (Code == QLatin1String("zh_CN"))
        return TLanguage::Chinese;
    if (Code == QLatin1String("en"))
        return TLanguage::English;
    return std::nullopt;
}

bool ApplyLanguage(TLanguage Language) {
    // Recorded before loading, so CurrentLanguage reports the requested language even when this
    // returns false.
    Current = Language;
    if (Language == TLanguage::English) {
        Remove(QtChinese);
        if (ProgramEnglish == nullptr)
            ProgramEnglish = InstallProgramEnglish();
        return ProgramEnglish != nullptr;
    }
    Remove(ProgramEnglish);
    if (QtChinese == nullptr)
        QtChinese = InstallQtChineseTexts();
    return QtChinese != nullptr;
}

TLanguage CurrentLanguage() {
    return Current;
}

void RemoveLanguageCatalogues() {
    Remove(ProgramEnglish);
    Remove(QtChinese);
    Current = TLanguage::Chinese;
}

TLanguage LoadLanguageSetting(const std::string& IniFileName) {
    const std::string Code = TSettingsSection(IniFileName, Section).ReadString(Key, "");
    return LanguageFromCode(QString::fromStdString(Code)).value_or(TLanguage::Chinese);
}

void SaveLanguageSetting(const std::string& IniFileName, TLanguage Language) {
    TSettingsSection(IniFileName, Section).WriteString(Key, LanguageCode(Language).toStdString());
}

void SetKeptText(QObject* Target, const char* Property, const QObject* Context, const char* Source,
                 const QString& After) {
    // className() comes from the object's runtime class, so Source must be in the catalogue under
    // that class, not a base class.
    const QStringList Kept = {QString::fromLatin1(Context->metaObject()->className()),
                              QString::fromUtf8(Source), After};
    Target->setProperty((KeptPrefix + Property).constData(), Kept);
    Target->setProperty(Property, Translated(Kept, 1) + After);
}

void SetFixedText(QObject* Target, const char* Property, const QString& Text) {
    // An invalid QVariant removes the dynamic property, so RetranslateKept no longer overwrites
    // the text.
    Target->setProperty((KeptPrefix + Property).constData(), QVariant());
    Target->setProperty(Property, Text);
}

QString KeptSource(const QObject* Target, const char* Property) {
    const QStringList Kept = Target->property((KeptPrefix + Property).constData()).toStringList();
    return Kept.size() == 3 ? Kept.at(1) : QString();
}

void SetKeptItems(QComboBox* Box, const QObject* Context, const std::vector<const char*>& Sources) {
    QStringList Kept = {QString::fromLatin1(Context->metaObject()->className())};
    for (const char* Source : Sources)
        Kept << QString::fromUtf8(Source);
    Box->setProperty(KeptItems, Kept);
    // Clearing and refilling moves the current index, so it is saved first and restored last; -1
    // leaves nothing chosen.
    const int Chosen = Box->currentIndex();
    Box->clear();
    for (int Index = 1; Index < Kept.size(); ++Index)
        Box->addItem(Translated(Kept, Index));
    Box->setCurrentIndex(Chosen);
}

void RetranslateKept(QObject* Root) {
    // findChildren descends through all levels but leaves out Root itself.
    RetranslateObject(Root);
    for (QObject* Child : Root->findChildren<QObject*>())
        RetranslateObject(Child);
}
