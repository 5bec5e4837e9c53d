// The language of the layer's own texts. Most are the toolkit's own (message-box buttons, the file
// dialog's labels), and its translations carry them; the few only this layer has are translated
// here, for the languages the program ships.

#include "platform/ui/win/uilanguage.h"

#include "platform/ui/internal/ControlWidget.h"
#include "platform/ui/internal/UiModule.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace qvui {

namespace {

// The texts only this layer has (context "qvui"), per language.
struct OwnText {
  // The English text as callers pass it with context "qvui"; it is matched byte for byte, so case,
  // ampersands and line breaks must agree exactly.
  const char* source;
  // The translation as UTF-8, returned through QString::fromUtf8.
  const char* german;
};
// Searched from the top with the first match winning, both by OwnTranslator and by
// UiTextInEveryLanguage; a source listed twice would only ever yield its first translation.
constexpr OwnText kOwnTexts[] = {
    {"Error", "Fehler"},
    {"Up", "Hoch"},
    {"%1 does not exist.\nDo you want to create it?", "%1 ist nicht vorhanden.\nSoll die Datei erstellt werden?"},
    {"Browse for Folder", "Ordner suchen"},
    {"&Make New Folder", "&Neuer Ordner"},
    {"New Folder", "Neuer Ordner"},
    {"&Properties...", "E&igenschaften..."},
    {"Print range", "Druckbereich"},
    {"&All", "&Alles"},
    {"Pa&ges", "Sei&ten"},
    {"&Selection", "Aus&wahl"},
    {"&from:", "&von:"},
    {"&to:", "&bis:"},
    {"Copies", "Exemplare"},
    {"Number of &copies:", "Anzahl &Exemplare:"},
    {"C&ollate", "&Sortieren"},
    {"The number of copies must be between 1 and 9999.", "Die Anzahl der Exemplare muss zwischen 1 und 9999 liegen."},
    {"The pages must be between %1 and %2.", "Die Seiten m\u00fcssen zwischen %1 und %2 liegen."},
    {"No printers are installed.", "Es sind keine Drucker installiert."},
    {"Print to PDF file", "In PDF-Datei drucken"},
    {"PDF file", "PDF-Datei"},
    {"Writes each job as a PDF file into the folder", "Schreibt jeden Auftrag als PDF-Datei in den Ordner"},
    {"Page Setup", "Seite einrichten"},
    {"Paper", "Papier"},
    {"Si&ze:", "&Format:"},
    {"Orientation", "Ausrichtung"},
    {"P&ortrait", "&Hochformat"},
    {"&Landscape", "&Querformat"},
    {"Margins (mm)", "R\u00e4nder (mm)"},
    {"Left:", "Links:"},
    {"Right:", "Rechts:"},
    {"Top:", "Oben:"},
    {"Bottom:", "Unten:"},
    {"The printer's own: pages are printed within them.", "Vom Drucker vorgegeben: die Seiten werden innerhalb dieser R\u00e4nder gedruckt."},
};

// Serves only kOwnTexts and only in German. SetUiLanguage installs it after the toolkit's
// translator, and Qt asks the most recently installed translator first.
class OwnTranslator : public QTranslator {
public:
  // A null QString for any other context, a null source or an unlisted text lets
  // QCoreApplication::translate go on to the next translator and finally fall back to the source
  // text.
  QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
    if (!context || std::strcmp(context, "qvui") != 0 || !source) return QString();
    for (const OwnText& text : kOwnTexts)
      if (std::strcmp(text.source, source) == 0) return QString::fromUtf8(text.german);
    return QString();
  }
  // It loads no file, so the base class's test of loaded data would call it empty.
  bool isEmpty() const override { return false; }
};

// The translators currently installed. They are owned here so that Remove can uninstall them
// before they are destroyed.
struct Installed {
  std::unique_ptr<QTranslator> toolkit;
  std::unique_ptr<OwnTranslator> own;
};

// Function-local static, created on first use.
Installed& Translators() {
  static Installed installed;
  return installed;
}

// The locale of the language chosen last: numbers in the layer's dialogs are written in it.
std::mutex& LocaleLock() {
  // Guards ChosenLocale, which SetUiLanguage writes and UiLocale reads.
  static std::mutex lock;
  return lock;
}

QLocale& ChosenLocale() {
  // en_US until a language is chosen, and again whenever the chosen name is empty or unknown.
  static QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

// Each translator is uninstalled before it is deleted, so QCoreApplication never keeps a pointer
// to a destroyed one. Calling this with nothing installed does nothing.
void Remove() {
  Installed& t = Translators();
  if (t.toolkit) QCoreApplication::removeTranslator(t.toolkit.get());
  if (t.own) QCoreApplication::removeTranslator(t.own.get());
  t.toolkit.reset();
  t.own.reset();
}

QString TranslationsFolder() {
  // A non-empty QV_QT_TRANSLATIONS environment variable overrides the toolkit's own translations
  // folder.
  if (const char* folder = std::getenv("QV_QT_TRANSLATIONS"); folder && *folder) return QString::fromLocal8Bit(folder);
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

// The template texts of the layer's dialogs and what they are in the toolkit's translations.
struct DialogText {
  const char* text;  // as the template has it
  // The context the translation is looked up under.
  const char* context;
  // The text looked up in that context, which may differ from the template's, as "Look &in:" is
  // looked up as "Look in:".
  const char* source;
};
constexpr DialogText kDialogTexts[] = {
    {"Open", "QFileDialog", "Open"},
    {"Save As", "QFileDialog", "Save As"},
    {"Look &in:", "QFileDialog", "Look in:"},
    {"File &name:", "QFileDialog", "File &name:"},
    {"Files of &type:", "QFileDialog", "Files of type:"},
    {"&Open", "QFileDialog", "&Open"},
    {"&Save", "QFileDialog", "&Save"},
    {"Up", "qvui", "Up"},
    {"OK", "QPlatformTheme", "OK"},
    {"Cancel", "QPlatformTheme", "Cancel"},
    {"Browse for Folder", "qvui", "Browse for Folder"},
    {"&Make New Folder", "qvui", "&Make New Folder"},
    {"Print", "QPrintDialog", "Print"},
    {"Printer", "QPrintWidget", "Printer"},
    {"&Name:", "QPrintWidget", "&Name:"},
    {"&Properties...", "qvui", "&Properties..."},
    {"Where:", "QPrintWidget", "Location:"},
    {"Print range", "qvui", "Print range"},
    {"&All", "qvui", "&All"},
    {"Pa&ges", "qvui", "Pa&ges"},
    {"&Selection", "qvui", "&Selection"},
    {"&from:", "qvui", "&from:"},
    {"&to:", "qvui", "&to:"},
    {"Copies", "qvui", "Copies"},
    {"Number of &copies:", "qvui", "Number of &copies:"},
    {"C&ollate", "qvui", "C&ollate"},
    {"Page Setup", "qvui", "Page Setup"},
    {"Paper", "qvui", "Paper"},
    {"Si&ze:", "qvui", "Si&ze:"},
    {"Orientation", "qvui", "Orientation"},
    {"P&ortrait", "qvui", "P&ortrait"},
    {"&Landscape", "qvui", "&Landscape"},
    {"Margins (mm)", "qvui", "Margins (mm)"},
    {"Left:", "qvui", "Left:"},
    {"Right:", "qvui", "Right:"},
    {"Top:", "qvui", "Top:"},
    {"Bottom:", "qvui", "Bottom:"},
    {"The printer's own: pages are printed within them.", "qvui", "The printer's own: pages are printed within them."},
};

// The template's own text where there is no translation, so that its marked letter stays.
QString Translated(const QString& text) {
  // The window text must equal a table entry exactly; any other text comes back unchanged.
  for (const DialogText& d : kDialogTexts) {
    if (text != QLatin1String(d.text)) continue;
    const QString translated = UiText(d.context, d.source);
    // UiText gives back the source when no translator has it. In that case the template's text is
    // kept, so "Look &in:" keeps its marked letter instead of turning into "Look in:".
    return translated == QLatin1String(d.source) ? text : translated;
  }
  return text;
}

void TranslateWindowText(HWND hwnd) {
  WCHAR text[256] {};
  // At most 255 characters are read, which is longer than any text in the table.
  GetWindowTextW(hwnd, text, 256);
  const QString before = ToQt(text);
  const QString after = Translated(before);
  // The text is written only when it has changed.
  if (after != before) SetWindowTextW(hwnd, reinterpret_cast<LPCWSTR>(after.utf16()));
}

}  // namespace

// Asks the installed translators, newest first, and returns the source text itself when none of
// them has it.
QString UiText(const char* context, const char* source) { return QCoreApplication::translate(context, source); }

QStringList UiTextInEveryLanguage(const char* source) {
  // The source comes first, followed by its German text if kOwnTexts has one, so "Up" gives {"Up",
  // "Hoch"}. Texts that only the toolkit translates come back in English alone.
  QStringList texts {QString::fromUtf8(source)};
  for (const OwnText& text : kOwnTexts)
    if (std::strcmp(text.source, source) == 0) texts.append(QString::fromUtf8(text.german));
  return texts;
}

QLocale UiLocale() {
  // The locale is copied out while the lock is held.
  std::lock_guard<std::mutex> guard(LocaleLock());
  return ChosenLocale();
}

void TranslateDialog(HWND dialog) {
  TranslateWindowText(dialog);
  // Only the dialog and its direct children are visited; children of children keep their texts.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) TranslateWindowText(child);
}

}  // namespace qvui

using namespace qvui;

BOOL SetUiLanguage(LPCWSTR localeName) {
  // Earlier translators are removed first, so a switch back to English leaves none installed.
  Remove();
  // "de-de" as the toolkit writes it: "de_DE".
  const QStringList parts = (localeName ? ToQt(localeName).trimmed() : QString()).split(QLatin1Char('-'));
  // For example, "de-de " is trimmed to "de-de" and becomes "de_DE", "fr" stays "fr", and a null
  // name becomes an empty one. Parts after the second are dropped.
  const QString name = parts.size() > 1 ? parts[0].toLower() + QLatin1Char('_') + parts[1].toUpper() : parts[0].toLower();
  const QLocale locale(name);
  {
    // Numbers follow the language even where the toolkit has no translation for it.
    std::lock_guard<std::mutex> guard(LocaleLock());
    // An empty name, or one QLocale does not recognize (the C locale), falls back to en_US.
    ChosenLocale() = name.isEmpty() || locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                                       : locale;
  }
  // English, an unknown language or an empty name needs no translator, so the call succeeds with
  // none installed.
  if (name.isEmpty() || locale.language() == QLocale::English || locale.language() == QLocale::C) return TRUE;
  auto toolkit = std::make_unique<QTranslator>();
  // Looks in the folder for a qtbase file matching the locale. On failure FALSE is returned, the
  // number locale has already changed, and no translator is installed.
  if (!toolkit->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), TranslationsFolder())) return FALSE;
  Installed& t = Translators();
  t.toolkit = std::move(toolkit);
  QCoreApplication::installTranslator(t.toolkit.get());
  // Only German gets this layer's own texts; any other language shows them in English.
  if (locale.language() == QLocale::German) {
    t.own = std::make_unique<OwnTranslator>();
    QCoreApplication::installTranslator(t.own.get());
  }
  return TRUE;
}
