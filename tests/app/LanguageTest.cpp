// Interface languages: what a language file sets, the check marks, the
// filter list, the files that come with the program, and a change of
// language during a run.
#include "AppTestSupport.h"
#include "app/About.h"
#include "app/Controls.h"
#include "app/InterfaceLanguage.h"
#include "app/PluralForms.h"
#include "app/PreviewWindow.h"
#include "app/Texts.h"
#include "engine/FileStore.h"
#include "platform/Encoding.h"
#include "platform/ProfileFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// A text a language file sets: its key and how the window shows it.
struct Target {
    const char* key;
    std::function<QString()> shown;
};

// Every text a language file sets, in the order of its keys.
std::vector<Target> Targets(const WindowControls& w)
{
    return {
        {"MFile->Caption", [&] { return w.MFile->title(); }},
        {"MExit->Caption", [&] { return w.MExit->text(); }},
        {"MPreview->Caption", [&] { return w.MPreview->text(); }},
        {"MSettings->Caption", [&] { return w.MSettings->title(); }},
        {"MLanguage->Caption", [&] { return w.MLanguage->title(); }},
        {"MLangEnglish->Caption", [&] { return w.MLangEnglish->text(); }},
        {"MLangRussian->Caption", [&] { return w.MLangRussian->text(); }},
        {"MHelp->Caption", [&] { return w.MHelp->title(); }},
        {"MAbout->Caption", [&] { return w.MAbout->text(); }},
        {"GroupBoxFolders->Caption", [&] { return w.GroupBoxFolders->title(); }},
        {"LabelSourceFolder->Caption", [&] { return w.LabelSourceFolder->text(); }},
        {"LabelResultFolder->Caption", [&] { return w.LabelResultFolder->text(); }},
        {"ButtonSourceFolder->Caption", [&] { return w.ButtonSourceFolder->text(); }},
        {"ButtonResultFolder->Caption", [&] { return w.ButtonResultFolder->text(); }},
        {"CheckBoxIntoTarget->Caption", [&] { return w.CheckBoxIntoTarget->text(); }},
        {"GroupBoxSourceFiles->Caption", [&] { return w.GroupBoxSourceFiles->title(); }},
        {"LabelCharPerLine->Caption", [&] { return w.LabelCharPerLine->text(); }},
        {"FilterComboBox1->Filter", [&] { return texts::Shown(w.FilterComboBox1->Filter()); }},
        {"RadioGroupConvertOptions->Caption", [&] { return w.RadioGroupConvertOptions->title(); }},
        {"RadioGroupConvertOptions->Items->Strings[0]", [&] { return w.RadioGroupConvertOptions->Item(0); }},
        {"RadioGroupConvertOptions->Items->Strings[1]", [&] { return w.RadioGroupConvertOptions->Item(1); }},
        {"CheckBoxSubfolders->Caption", [&] { return w.CheckBoxSubfolders->text(); }},
        {"CheckBoxReadable->Caption", [&] { return w.CheckBoxReadable->text(); }},
        {"CheckBoxArticle->Caption", [&] { return w.CheckBoxArticle->text(); }},
        {"CheckBoxMarkdownOutput->Caption", [&] { return w.CheckBoxMarkdownOutput->text(); }},
        {"CheckBoxMarkdownInput->Caption", [&] { return w.CheckBoxMarkdownInput->text(); }},
        {"ButtonConvert->Caption", [&] { return w.ButtonConvert->text(); }},
        {"AboutBox->Caption", [] { return AboutBox->windowTitle(); }},
        {"AboutBox->LabelAbout->Caption", [] { return AboutBox->LabelAbout->text(); }},
        {"AboutBox->LabelAuthor->Caption", [] { return AboutBox->LabelAuthor->text(); }},
        {"AboutBox->LabelSite->Caption", [] { return AboutBox->LabelSite->text(); }},
        {"AboutBox->OKButton->Caption", [] { return AboutBox->OKButton->text(); }},
    };
}

// Every text a language file sets, by key.
std::map<std::string, QString> Shown(const WindowControls& w)
{
    std::map<std::string, QString> shown;
    for (const Target& t : Targets(w))
        shown[t.key] = t.shown();
    return shown;
}

// The texts the language file cannot change.
QStringList FixedTexts(const TForm1& w)
{
    return {w.windowTitle(), AboutBox->LabelTitle->text(), AboutBox->LabelEmail->text()};
}

// Writes language/<name>.ini in `program` with `lines` after "[Interface]".
void WriteLanguage(const TempFolder& program, const std::string& name, const std::string& lines)
{
    program.Write("language/" + name + ".ini", "[Interface]\r\n" + lines);
}

QStringList ListedNames(const WindowControls& w)
{
    QStringList names;
    for (const std::string& name : w.FileListBoxFiles->Names())
        names << QString::fromStdString(name);
    return names;
}

// The masks of a filter list: every second piece between "|".
std::vector<std::string> MasksOf(const std::string& filter)
{
    std::vector<std::string> masks;
    std::size_t start = 0;
    for (int piece = 0;; ++piece) {
        const std::size_t bar = filter.find('|', start);
        if (piece % 2 == 1)
            masks.push_back(filter.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos)
            return masks;
        start = bar + 1;
    }
}

std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void fullFileSetsEveryText();
    void missingFileMovesTheMarkOnly();
    void someKeysOnly_data();
    void someKeysOnly();
    void nameMarksItsItemExactly_data();
    void nameMarksItsItemExactly();
    void directionKeepsItsSelection();
    void labelsWidenToTheirText();
    void filterList_data();
    void filterList();
    void aboutItemReloadsThenShowsTheBox();
    void changeDuringRunKeepsTheRunsNames();
    void shippedFilesAreComplete_data();
    void shippedFilesAreComplete();
    void everyShownTextFollowsTheLanguage_data();
    void everyShownTextFollowsTheLanguage();
    void refusedInputFollowsTheLanguage_data();
    void refusedInputFollowsTheLanguage();
    void olderFileGivesTheDefinedTexts();
    void pluralRule_data();
    void pluralRule();
    void endOfRunLine_data();
    void endOfRunLine();
};

void LanguageTest::fullFileSetsEveryText()
{
    TempFolder program;
    TestWindow w(program.path());
    const std::map<std::string, QString> before = Shown(w.ui);
    const QStringList fixed = FixedTexts(*w.form);

    // Key n gets "Text n"; the quoted one keeps its blanks, the filter list is
    // one of its own kind.
    std::string lines;
    std::map<std::string, QString> want;
    int n = 0;
    for (const Target& t : Targets(w.ui)) {
        std::string value = "Text " + std::to_string(++n);
        if (std::string(t.key) == "FilterComboBox1->Filter")
            value = "Pages (*.page)|*.page|Notes (*.note)|*.note;*.nt";
        want[t.key] = QString::fromStdString(value);
        if (std::string(t.key) == "GroupBoxFolders->Caption") {
            want[t.key] = " Ordner: ";
            value = "\" Ordner: \"";
        }
        lines += std::string(t.key) + "=" + value + "\r\n";
    }
    WriteLanguage(program, "Deutsch", lines);
    w->LoadLanguage("Deutsch");

    for (const Target& t : Targets(w.ui)) {
        QCOMPARE(t.shown(), want[t.key]);
        QVERIFY2(t.shown() != before.at(t.key), t.key);
    }
    QCOMPARE(FixedTexts(*w.form), fixed);
    QCOMPARE(w.ui.FilterComboBox1->itemText(0), QString("Pages (*.page)"));
    QCOMPARE(w.ui.FilterComboBox1->itemText(1), QString("Notes (*.note)"));
    QCOMPARE(w.ui.FileListBoxFiles->Mask(), std::string("*.page"));
}

void LanguageTest::missingFileMovesTheMarkOnly()
{
    TempFolder program;
    WriteLanguage(program, "English", "MFile->Caption=File\r\nAboutBox->LabelAbout->Caption=Converts\r\n");
    TestWindow w(program.path());
    QCOMPARE(w.ui.MFile->title(), QString("File"));
    const std::map<std::string, QString> before = Shown(w.ui);

    w->MLangRussianClick(); // there is no Russian.ini

    QCOMPARE(w->LanguageName(), std::string("Russian"));
    QVERIFY(w.ui.MLangRussian->isChecked());
    QVERIFY(!w.ui.MLangEnglish->isChecked());
    QVERIFY(Shown(w.ui) == before);
}

void LanguageTest::someKeysOnly_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("changed"); // key, text, key, text, ...

    // Only the keys present change their targets.
    QTest::newRow("two keys") << "MFile->Caption=Datei\r\nButtonConvert->Caption=Umwandeln\r\n"
                              << QStringList{"MFile->Caption", "Datei", "ButtonConvert->Caption", "Umwandeln"};
    // A key present with nothing after "=" empties its text.
    QTest::newRow("empty value") << "LabelSourceFolder->Caption=\r\n"
                                 << QStringList{"LabelSourceFolder->Caption", ""};
    // Quotes keep blanks at either end; blanks around an unquoted value go.
    QTest::newRow("quotes and blanks")
        << "GroupBoxSourceFiles->Caption=\"Dateien: \"\r\nMExit->Caption='  Ende'\r\nMHelp->Caption=  Hilfe  \r\n"
        << QStringList{"GroupBoxSourceFiles->Caption", "Dateien: ", "MExit->Caption", "  Ende",
                       "MHelp->Caption", "Hilfe"};
    // Section and key names match in any case; other sections are not read.
    QTest::newRow("letter case, other sections")
        << "mabout->CAPTION=Info...\r\n[Options]\r\nMSettings->Caption=Nein\r\n"
        << QStringList{"MAbout->Caption", "Info..."};
    // Texts are bytes of the active code page (UTF-8 here).
    QTest::newRow("national letters") << "CheckBoxSubfolders->Caption=С подпапками\r\n"
                                      << QStringList{"CheckBoxSubfolders->Caption", "С подпапками"};
}

void LanguageTest::someKeysOnly()
{
    QFETCH(QString, lines);
    QFETCH(QStringList, changed);
    TempFolder program;
    TestWindow w(program.path());
    std::map<std::string, QString> want = Shown(w.ui);
    for (int i = 0; i < changed.size(); i += 2)
        want[changed[i].toStdString()] = changed[i + 1];
    WriteLanguage(program, "Deutsch", lines.toStdString());

    w->LoadLanguage("Deutsch");

    for (const auto& [key, text] : Shown(w.ui))
        QVERIFY2(text == want[key], qPrintable(QString::fromStdString(key) + ": " + text));
}

void LanguageTest::nameMarksItsItemExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("russian");

    // The settings file's name marks the item of that exact name; any other
    // name marks none. The file the name points to is read in every case.
    QTest::newRow("English") << "English" << true << false;
    QTest::newRow("Russian") << "Russian" << false << true;
    QTest::newRow("english") << "english" << false << false;
    QTest::newRow("RUSSIAN") << "RUSSIAN" << false << false;
    QTest::newRow("Deutsch") << "Deutsch" << false << false;
}

void LanguageTest::nameMarksItsItemExactly()
{
    QFETCH(QString, name);
    QFETCH(bool, english);
    QFETCH(bool, russian);
    TempFolder program;
    program.Write("verdalo.ini", "[Options]\r\nLanguage=" + name.toStdString() + "\r\n");
    WriteLanguage(program, name.toStdString(), "MFile->Caption=" + name.toStdString() + " file\r\n");

    TestWindow w(program.path());

    QCOMPARE(w->LanguageName(), name.toStdString());
    QCOMPARE(w.ui.MLangEnglish->isChecked(), english);
    QCOMPARE(w.ui.MLangRussian->isChecked(), russian);
    QCOMPARE(w.ui.MFile->title(), name + " file");
}

void LanguageTest::directionKeepsItsSelection()
{
    TempFolder program;
    TestWindow w(program.path());
    w.ui.RadioGroupConvertOptions->SetItemIndex(1);
    WriteLanguage(program, "Deutsch",
                  "RadioGroupConvertOptions->Items->Strings[0]=HTML -> Text (de)\r\n"
                  "RadioGroupConvertOptions->Items->Strings[1]=Text -> HTML (de)\r\n");

    w->LoadLanguage("Deutsch");

    QCOMPARE(w.ui.RadioGroupConvertOptions->ItemCount(), 2);
    QCOMPARE(w.ui.RadioGroupConvertOptions->ItemIndex(), 1);
    QCOMPARE(w.ui.RadioGroupConvertOptions->Item(1), QString("Text -> HTML (de)"));
}

void LanguageTest::labelsWidenToTheirText()
{
    // A label is as wide as its text, and never narrower than defined.
    TempFolder program;
    TestWindow w(program.path());
    WriteLanguage(program, "Deutsch",
                  "LabelCharPerLine->Caption=Zeichen je Zeile, höchstens:\r\nLabelSourceFolder->Caption=Q:\r\n");

    w->LoadLanguage("Deutsch");

    QCOMPARE(w.ui.LabelCharPerLine->geometry().topLeft(), QPoint(216, 116));
    QCOMPARE(w.ui.LabelCharPerLine->width(), w.ui.LabelCharPerLine->sizeHint().width());
    QVERIFY(w.ui.LabelCharPerLine->width() > 97);
    QCOMPARE(w.ui.LabelSourceFolder->geometry(), QRect(8, 20, 37, 13));
}

void LanguageTest::filterList_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("wantEntries");
    QTest::addColumn<int>("wantIndex");
    QTest::addColumn<QStringList>("wantNames");

    // A different list rebuilds the box, selects its first entry and gives
    // the file list that entry's masks.
    QTest::newRow("different") << "Everything|*.*|Pages|*.htm" << 2 << 0 << QStringList{"a.htm", "b.txt", "c.dat"};
    // The same list, also in other letter case, leaves the user's choice.
    QTest::newRow("same") << QString::fromStdString(platform::ToUtf8(texts::Local(texts::kFilterList))) << 3 << 1
                          << QStringList{"b.txt"};
    QTest::newRow("same but for case")
        << QString::fromStdString(platform::ToUtf8(AsciiUpper(texts::Local(texts::kFilterList)))) << 3 << 1
        << QStringList{"b.txt"};
}

void LanguageTest::filterList()
{
    QFETCH(QString, filter);
    QFETCH(int, wantEntries);
    QFETCH(int, wantIndex);
    QFETCH(QStringList, wantNames);
    TempFolder program;
    for (const char* name : {"a.htm", "b.txt", "c.dat"})
        program.Write(name, "x");
    TestWindow w(program.path());
    w.ui.FilterComboBox1->setCurrentIndex(1); // the user picks the text files
    QCOMPARE(ListedNames(w.ui), QStringList{"b.txt"});
    WriteLanguage(program, "Deutsch", "FilterComboBox1->Filter=" + texts::FromShown(filter) + "\r\n");

    w->LoadLanguage("Deutsch");

    QCOMPARE(w.ui.FilterComboBox1->count(), wantEntries);
    QCOMPARE(w.ui.FilterComboBox1->currentIndex(), wantIndex);
    QCOMPARE(ListedNames(w.ui), wantNames);
}

void LanguageTest::aboutItemReloadsThenShowsTheBox()
{
    TempFolder program;
    WriteLanguage(program, "English", "MHelp->Caption=Help\r\nAboutBox->LabelAuthor->Caption=Someone\r\n");
    TestWindow w(program.path());
    // The file is edited while the program runs.
    WriteLanguage(program, "English", "MHelp->Caption=Help!\r\nAboutBox->LabelAuthor->Caption=Someone else\r\n");

    bool wasModal = false;
    QString authorShown;
    QString helpShown;
    QTimer::singleShot(0, [&] {
        wasModal = QApplication::activeModalWidget() == AboutBox;
        authorShown = AboutBox->LabelAuthor->text();
        helpShown = w.ui.MHelp->title();
        QTest::keyClick(AboutBox, Qt::Key_Return);
    });
    w.ui.MAbout->trigger(); // returns when the box is closed

    QVERIFY(wasModal);
    QCOMPARE(authorShown, QString("Someone else"));
    QCOMPARE(helpShown, QString("Help!"));
    QVERIFY(!AboutBox->isVisible());
}

void LanguageTest::changeDuringRunKeepsTheRunsNames()
{
    // The worker is held inside a.htm while the language changes the file
    // type to text files; the run still converts b.htm, which the list no
    // longer shows, and the list shows the text files at once.
    TempFolder program;
    TempFolder site;
    site.Write("a.htm", "<p>one</p>");
    site.Write("b.htm", "<p>two</p>");
    site.Write("c.txt", "three");
    WriteLanguage(program, "Notes", "FilterComboBox1->Filter=Notes|*.txt\r\n");
    TestStore files;
    files.HoldLoadOf("a.htm");
    TestWindow w(program.path(), files);
    w.picker.SetNextAnswer(site.path());
    w->ButtonSourceFolderClick();
    w.ui.CheckBoxSubfolders->setChecked(false);

    w->ButtonConvertClick();
    QTRY_VERIFY(files.Entered());
    w->LoadLanguage("Notes");
    QCOMPARE(ListedNames(w.ui), QStringList{"c.txt"});
    files.Open();
    QTRY_VERIFY(!w->WorkerAlive());

    QVERIFY(!w->Converting());
    QCOMPARE(ReadBytes(site / "c.txt"), std::string("three"));
    QVERIFY(Exists(site / "a.txt"));
    QVERIFY(Exists(site / "b.txt"));
    QCOMPARE(ListedNames(w.ui), (QStringList{"a.txt", "b.txt", "c.txt"}));
}

void LanguageTest::shippedFilesAreComplete_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << "English" << "File";
    QTest::newRow("Russian") << "Russian" << "Файл";
}

void LanguageTest::shippedFilesAreComplete()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    const std::string path = std::string(VERDALO_LANGUAGE_DIR) + "/" + name.toStdString() + ".ini";
    TempFolder program;
    TestWindow w(program.path());

    // Every key is there with a text; the file types have the masks of the
    // program's own list.
    const std::string missing = "\x01 missing";
    for (const Target& t : Targets(w.ui)) {
        const std::string text = platform::ReadProfileString(path, "Interface", t.key, missing);
        QVERIFY2(text != missing && !text.empty(), t.key);
    }
    for (const TextKey& k : kTextKeys) {
        const std::string text = platform::ReadProfileString(path, "Interface", k.key, missing);
        QVERIFY2(text != missing && !text.empty(), k.key);
    }
    // Every count has a text in the form the file's rule gives it.
    const PluralRule rule = PluralRuleNamed(platform::ReadProfileString(path, "Interface", kPluralRuleKey, ""));
    QVERIFY(rule != PluralRule::None);
    for (const CountedKey& k : kCountedKeys) {
        const std::string plain = platform::ReadProfileString(path, "Interface", k.key, missing);
        for (int count = 0; count < 200; ++count) {
            const std::string key =
                std::string(k.key) + "[" + std::string(kPluralFormNames[int(PluralFormOf(rule, count))]) + "]";
            const std::string text = platform::ReadProfileString(path, "Interface", key, plain);
            QVERIFY2(text != missing && !text.empty(), key.c_str());
        }
    }
    QVERIFY(MasksOf(platform::ReadProfileString(path, "Interface", "FilterComboBox1->Filter", "")) ==
            MasksOf(texts::Local(texts::kFilterList)));

    // Beside the program, the file is what the window shows.
    program.Write("language/" + name.toStdString() + ".ini", ReadBytes(path));
    w->LoadLanguage(name.toStdString());
    QCOMPARE(w.ui.MFile->title(), file);
    QCOMPARE(w.ui.GroupBoxFolders->title().front(), QChar(' ')); // quoted, as its blanks need
}

void LanguageTest::everyShownTextFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("convert");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("converted"); // the status line of the first file written
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("failed");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("preview"); // the preview's title and note, at 21 characters per line
    QTest::newRow("English") << "English" << "Convert" << "Stop" << " Converted: a.htm"
                             << " Converted 2 files 0 folders" << "Run failed: " << "Select folder" << "OK"
                             << "Preview: a.htm|a.htm → a.txt, 21 characters per line";
    QTest::newRow("Russian") << "Russian" << "Преобразовать" << "Остановить" << " Преобразован: a.htm"
                             << " Преобразовано 2 файла, 0 папок" << "Ошибка преобразования: " << "Выберите папку"
                             << "ОК" << "Просмотр: a.htm|a.htm → a.txt, 21 символ в строке";
}

// With a language file that comes with the program, no text of the window
// is left in the defined language: not before a run, not while it runs, not
// after it or after a failed one, not the picker's title or the About box.
void LanguageTest::everyShownTextFollowsTheLanguage()
{
    QFETCH(QString, name);
    QFETCH(QString, convert);
    QFETCH(QString, stop);
    QFETCH(QString, converted);
    QFETCH(QString, summary);
    QFETCH(QString, failed);
    QFETCH(QString, picker);
    QFETCH(QString, ok);
    QFETCH(QString, preview);
    TempFolder program, site;
    program.Write("language/" + name.toStdString() + ".ini",
                  ReadBytes(std::string(VERDALO_LANGUAGE_DIR) + "/" + name.toStdString() + ".ini"));
    program.Write("verdalo.ini", "[Options]\r\nLanguage=" + name.toStdString() + "\r\n");
    site.Write("a.htm", "<p>one</p>");
    site.Write("b.htm", "<p>two</p>");
    TestStore files;
    files.HoldLoadOf("b.htm");
    TestWindow w(program.path(), files);
    // Chinese characters anywhere in the window or the About box.
    auto chineseShown = [&] {
        QStringList shown{w->windowTitle(), AboutBox->windowTitle(), w.ui.StatusLabel->text()};
        for (const QWidget* top : {static_cast<QWidget*>(w.form.get()), static_cast<QWidget*>(AboutBox)}) {
            for (const auto* b : top->findChildren<QAbstractButton*>())
                shown << b->text();
            for (const auto* l : top->findChildren<QLabel*>())
                shown << l->text();
            for (const auto* g : top->findChildren<QGroupBox*>())
                shown << g->title();
            for (const auto* m : top->findChildren<QMenu*>())
                shown << m->title();
            for (const auto* a : top->findChildren<QAction*>())
                shown << a->text();
            for (const auto* c : top->findChildren<QComboBox*>())
                for (int i = 0; i < c->count(); ++i)
                    shown << c->itemText(i);
        }
        for (const QString& text : shown)
            for (QChar c : text)
                if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF)
                    return text;
        return QString();
    };
    QCOMPARE(chineseShown(), QString());

    w.picker.SetNextAnswer(site.path());
    w->ButtonSourceFolderClick();
    QCOMPARE(w.picker.titles.back(), picker);
    w->ButtonConvertClick();
    QCOMPARE(w.ui.ButtonConvert->text(), stop);
    QCOMPARE(chineseShown(), QString());
    QTRY_VERIFY(files.Entered()); // a.htm is written
    QTRY_COMPARE(w.ui.StatusLabel->text(), converted);
    files.Open();
    QTRY_VERIFY(!w->WorkerAlive());
    QCOMPARE(w.ui.ButtonConvert->text(), convert);
    QCOMPARE(w.ui.StatusLabel->text(), summary);
    QCOMPARE(chineseShown(), QString());

    std::remove((site / "b.htm").c_str()); // vanishes after the list was read
    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());
    QVERIFY(w.ui.StatusLabel->text().startsWith(failed + "Cannot open file "));
    QCOMPARE(w.ui.ButtonConvert->text(), convert);
    QCOMPARE(AboutBox->OKButton->text(), ok);
    QCOMPARE(chineseShown(), QString());

    w.ui.FileListBoxFiles->setCurrentIndex(w.ui.FileListBoxFiles->model()->index(0, 0));
    w.ui.EditCharPerLine->setText("21");
    w->MPreviewClick();
    QCOMPARE(w->Preview()->windowTitle() + "|" + w->Preview()->Note(), preview);
}

void LanguageTest::refusedInputFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("notRegular"); // empty: too large
    QTest::addColumn<QString>("want");
    // The defined words are the command-line tool's line, byte for byte.
    QTest::newRow("English, a pipe") << "English" << "Is a named pipe"
                                     << "Skipped p.htm: it is a named pipe, not a regular file";
    QTest::newRow("English, too large") << "English" << ""
                                        << "Skipped p.htm: it is 2000 bytes, over the size limit of 1024 bytes";
    QTest::newRow("Russian, a pipe") << "Russian" << "Is a named pipe"
                                     << "Пропущен p.htm: это не обычный файл (is a named pipe)";
    QTest::newRow("Russian, too large") << "Russian" << ""
                                        << "Пропущен p.htm: его размер в байтах (2000) больше предела (1024)";
}

// An input the engine refuses unread is shown in the interface language.
void LanguageTest::refusedInputFollowsTheLanguage()
{
    QFETCH(QString, name);
    QFETCH(QString, notRegular);
    QFETCH(QString, want);
    TempFolder program;
    program.Write("language/" + name.toStdString() + ".ini",
                  ReadBytes(std::string(VERDALO_LANGUAGE_DIR) + "/" + name.toStdString() + ".ini"));
    TestWindow w(program.path());
    w->LoadLanguage(name.toStdString());
    const engine::RefusedInput refused("/site/p.htm", {notRegular.toStdString(), 2000, 1024});
    const engine::SkippedConversion skipped = engine::RefusedInputSkip("p.htm", refused);
    if (name == "English")
        QCOMPARE(engine::DescribeSkip(skipped), want.toStdString());

    w->Port().ReportSkipped(skipped);
    QTRY_COMPARE(texts::Shown(w->StatusText()), want);
}

// A language file of fewer keys (an older one) leaves the texts of the keys
// it lacks as the window defines them, not as the last language had them.
void LanguageTest::olderFileGivesTheDefinedTexts()
{
    TempFolder program;
    program.Write("language/Russian.ini", ReadBytes(std::string(VERDALO_LANGUAGE_DIR) + "/Russian.ini"));
    WriteLanguage(program, "Old", "ButtonConvert->Caption=Go\r\n");
    program.Write("page.htm", "<p>one</p>");
    TestWindow w(program.path());
    w->MLangRussianClick();
    w.ui.FileListBoxFiles->setCurrentIndex(w.ui.FileListBoxFiles->model()->index(0, 0));
    w->MPreviewClick(); // open while the language changes
    w->LoadLanguage("Old");
    QCOMPARE(w->Preview()->windowTitle(), QString("Preview: page.htm"));
    QCOMPARE(w.ui.ButtonConvert->text(), QString("Go"));
    QCOMPARE(w.ui.CheckBoxReadable->text(), QString("Readable text"));
    QCOMPARE(w.ui.CheckBoxArticle->text(), QString("Article only"));
    QCOMPARE(AboutBox->OKButton->text(), QString("确定"));
    QCOMPARE(w->ChooseFolder(), std::string());
    QCOMPARE(w.picker.titles.back(), QString("选择目录"));
    w->ButtonConvertClick();
    QCOMPARE(w.ui.ButtonConvert->text(), QString("停止"));
    QTRY_VERIFY(!w->WorkerAlive());
    QCOMPARE(w.ui.ButtonConvert->text(), QString("Go"));
    QCOMPARE(w.ui.StatusLabel->text(), texts::Shown(texts::Summary(w->Engine().FileCount, w->Engine().FolderCount)));
}

void LanguageTest::pluralRule_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("form");
    const int one = int(PluralForm::One), few = int(PluralForm::Few), many = int(PluralForm::Many),
              other = int(PluralForm::Other);

    // English: 1 is one, every other count other.
    QTest::newRow("English one") << "English" << QList<int>{1, -1} << one;
    QTest::newRow("English other") << "English" << QList<int>{0, 2, 11, 21, 101} << other;
    // Russian: by the last digit, the teens apart.
    QTest::newRow("Russian one") << "Russian" << QList<int>{1, 21, 31, 101, 1001, -21} << one;
    QTest::newRow("Russian few") << "Russian" << QList<int>{2, 3, 4, 22, 24, 102, 1034} << few;
    QTest::newRow("Russian many") << "Russian" << QList<int>{0, 5, 9, 11, 12, 14, 19, 20, 25, 100, 111, 112, 114}
                                  << many;
    // Any other name, in another case too, is no rule: one text for all.
    QTest::newRow("no rule") << "russian" << QList<int>{0, 1, 2, 5, 21} << other;
    QTest::newRow("empty") << "" << QList<int>{0, 1, 2} << other;
}

void LanguageTest::pluralRule()
{
    QFETCH(QString, rule);
    QFETCH(QList<int>, counts);
    QFETCH(int, form);
    for (const int count : counts)
        QVERIFY2(int(PluralFormOf(PluralRuleNamed(rule.toStdString()), count)) == form,
                 qPrintable(QString::number(count)));
}

void LanguageTest::endOfRunLine_data()
{
    QTest::addColumn<QString>("language"); // empty: no language file
    QTest::addColumn<bool>("withSummary");
    QTest::addColumn<QList<int>>("counts"); // files, folders, skipped, unreadable
    QTest::addColumn<QString>("want");

    // Without a language file the defined summary stays; the skips follow it.
    QTest::newRow("defined") << "" << true << QList<int>{12, 2, 0, 0} << " 转换 12 文件 2 目录";
    QTest::newRow("defined, skipped") << "" << true << QList<int>{12, 2, 12, 0} << " 转换 12 文件 2 目录; 12 skipped";
    QTest::newRow("defined, unreadable") << "" << true << QList<int>{1, 1, 1, 1}
                                         << " 转换 1 文件 1 目录; 1 skipped; 1 folders could not be read";
    // Without the summary the skips are not counted; unreadable folders are.
    QTest::newRow("no summary") << "" << false << QList<int>{12, 2, 3, 2} << "2 folders could not be read";
    QTest::newRow("nothing") << "English" << false << QList<int>{12, 2, 3, 0} << "";
    // Each count takes its word in the form the language gives it.
    QTest::newRow("English") << "English" << true << QList<int>{10, 1, 0, 0} << " Converted 10 files 1 folder";
    QTest::newRow("English, ones") << "English" << true << QList<int>{1, 0, 1, 1}
                                   << " Converted 1 file 0 folders; 1 file skipped; 1 folder could not be read";
    QTest::newRow("English, others") << "English" << true << QList<int>{12, 2, 12, 2}
                                     << " Converted 12 files 2 folders; 12 files skipped; 2 folders could not be read";
    QTest::newRow("Russian, one") << "Russian" << true << QList<int>{1, 21, 0, 0} << " Преобразован 1 файл, 21 папка";
    QTest::newRow("Russian, few") << "Russian" << true << QList<int>{22, 3, 2, 4}
                                  << " Преобразовано 22 файла, 3 папки; пропущено 2 файла; не удалось прочитать 4 папки";
    QTest::newRow("Russian, many") << "Russian" << true << QList<int>{5, 11, 12, 0}
                                   << " Преобразовано 5 файлов, 11 папок; пропущено 12 файлов";
    QTest::newRow("Russian, one skipped") << "Russian" << true << QList<int>{111, 0, 21, 1}
                                          << " Преобразовано 111 файлов, 0 папок; пропущен 21 файл; "
                                             "не удалось прочитать 1 папку";
}

// The status line a run ends with, in the words of the language files that
// come with the program.
void LanguageTest::endOfRunLine()
{
    QFETCH(QString, language);
    QFETCH(bool, withSummary);
    QFETCH(QList<int>, counts);
    QFETCH(QString, want);
    const std::string path = language.isEmpty()
                                 ? std::string("/nonexistent/language/none.ini")
                                 : std::string(VERDALO_LANGUAGE_DIR) + "/" + language.toStdString() + ".ini";
    QWidget window;
    WindowTexts words;
    InterfaceLanguage(window, nullptr, words).Load(path);

    QCOMPARE(texts::Shown(words.EndOfRun(withSummary, counts[0], counts[1], counts[2], counts[3])), want);
}

int RunLanguageTest(int argc, char** argv)
{
    LanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LanguageTest.moc"
