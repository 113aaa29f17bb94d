// Choosing folders, the file list and its file types, and the line width.
#include "AppTestSupport.h"
#include "app/Controls.h"
#include "app/Texts.h"
#include "platform/FileMask.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

// Drives a window through its folder buttons, edits and combo box, then checks the two folder
// edits, the file list, the line width and the errors shown. Qt Test runs init before each test
// function and each data row, and cleanup after it, so no row sees what another one left. A folder
// answer is queued on the picker before the click that uses it.
class FolderChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sourceButtonSetsBothFolders_data();
    void sourceButtonSetsBothFolders();
    void cancelChangesNothing();
    void resultButtonSetsOnlyTheResultFolder();
    void sourceFolderThatDoesNotExistEmptiesTheList();
    void fileTypeGivesTheListItsMasks_data();
    void fileTypeGivesTheListItsMasks();
    void lineWidth_data();
    void lineWidth();
    void namesKeepTheirBytes();

private:
    // The window starts with this folder as its source; web_ is the one the tests choose, so a
    // change of folder shows.
    std::unique_ptr<TempFolder> program_;
    std::unique_ptr<TempFolder> web_;
    std::unique_ptr<TestWindow> w_;
};

void FolderChoiceTest::init()
{
    program_ = std::make_unique<TempFolder>();
    web_ = std::make_unique<TempFolder>();
    // Written out of name order, so that the expected lists also show the sorting. The folder
    // sub.htm has a name the HTML mask fits, which tells listing by kind from listing by name
    // alone.
    web_->Write("b.htm", "");
    web_->Write("a.shtml", "");
    web_->Write("c.txt", "");
    web_->Write("d.gif", "");
    web_->MakeFolder("sub.htm");
    w_ = std::make_unique<TestWindow>(program_->path());
}

void FolderChoiceTest::cleanup()
{
    // The window goes first, while the folders it was working with still exist.
    w_.reset();
    web_.reset();
    program_.reset();
}

void FolderChoiceTest::sourceButtonSetsBothFolders_data()
{
    // Appended to the path of web_, which is known only at run time; "<root>" replaces the whole
    // path instead.
    QTest::addColumn<QString>("relative");
    // The separator is appended always, also after one.
    QTest::newRow("folder") << "";
    // With web_ at /tmp/x the chosen folder is /tmp/x/ and both edits must read /tmp/x//.
    QTest::newRow("folder ending in a separator") << "/";
    QTest::newRow("root") << "<root>";
}

void FolderChoiceTest::sourceButtonSetsBothFolders()
{
    QFETCH(QString, relative);
    const std::string chosen = relative == "<root>" ? std::string("/") : web_->path() + relative.toStdString();
    TestWindow& w = *w_;
    w.picker.SetNextAnswer(chosen);
    w->ButtonSourceFolderClick();
    QCOMPARE(w.ui.EditSourceFolder->Text(), chosen + "/");
    QCOMPARE(w.ui.EditResultFolder->Text(), chosen + "/");
    // What the root holds differs between machines, so the expected names come from a listing made
    // here. Fixed names can be checked only for web_.
    QCOMPARE(w.ui.FileListBoxFiles->Names(), platform::ListMatchingFiles(chosen, platform::kHtmlMask));
    if (relative != "<root>")
        QCOMPARE(w.ui.FileListBoxFiles->Names(), (platform::StringList{"a.shtml", "b.htm"}));
    QCOMPARE(w.picker.titles.back(), QStringLiteral("选择目录"));
}

void FolderChoiceTest::cancelChangesNothing()
{
    TestWindow& w = *w_;
    // A real choice comes first, so that a cancel which reset the edits or the list would be
    // noticed. The empty answer then stands for a cancelled dialog.
    w.picker.SetNextAnswer(web_->path());
    w->ButtonSourceFolderClick();
    const platform::StringList listed = w.ui.FileListBoxFiles->Names();
    w.picker.SetNextAnswer("");
    w->ButtonSourceFolderClick();
    w->ButtonResultFolderClick();
    // One title per click: both cancelled clicks did reach the picker, so the unchanged state is
    // not due to a click that did nothing.
    QCOMPARE(w.picker.titles.size(), std::size_t(3));
    QCOMPARE(w.ui.EditSourceFolder->Text(), web_->path() + "/");
    QCOMPARE(w.ui.EditResultFolder->Text(), web_->path() + "/");
    QCOMPARE(w.ui.FileListBoxFiles->Names(), listed);
}

void FolderChoiceTest::resultButtonSetsOnlyTheResultFolder()
{
    TestWindow& w = *w_;
    const platform::StringList listed = w.ui.FileListBoxFiles->Names();
    w.picker.SetNextAnswer(web_->path());
    w->ButtonResultFolderClick();
    QCOMPARE(w.ui.EditResultFolder->Text(), web_->path() + "/");
    QCOMPARE(w.ui.EditSourceFolder->Text(), program_->path() + "/");
    QCOMPARE(w.ui.FileListBoxFiles->Names(), listed);
}

void FolderChoiceTest::sourceFolderThatDoesNotExistEmptiesTheList()
{
    TestWindow& w = *w_;
    w.picker.SetNextAnswer(web_->path());
    w->ButtonSourceFolderClick();
    // Set directly in the edit, without the picker. The list held two names until then, so a count
    // of 0 shows that it was emptied.
    w.ui.EditSourceFolder->SetText(web_->path() + "/gone");
    QCOMPARE(w.ui.FileListBoxFiles->Count(), 0);
    QCOMPARE(w.ui.FileListBoxFiles->Folder(), web_->path() + "/"); // the folder stays
}

void FolderChoiceTest::fileTypeGivesTheListItsMasks_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("names");
    // Only plain files are listed, folders never, whatever their name.
    QTest::newRow("HTML files") << 0 << platform::kHtmlMask << QStringList{"a.shtml", "b.htm"};
    QTest::newRow("text files") << 1 << platform::kTextMask << QStringList{"c.txt"};
    QTest::newRow("all files") << 2 << platform::kAllFilesMask << QStringList{"a.shtml", "b.htm", "c.txt", "d.gif"};
}

void FolderChoiceTest::fileTypeGivesTheListItsMasks()
{
    QFETCH(int, entry);
    QFETCH(QString, mask);
    QFETCH(QStringList, names);
    TestWindow& w = *w_;
    w.picker.SetNextAnswer(web_->path());
    w->ButtonSourceFolderClick();
    // Selecting the index already current emits no change signal. Entry 0 goes by way of 1, entry
    // 2 by way of 0.
    w.ui.FilterComboBox1->setCurrentIndex((entry + 1) % 3); // so that choosing `entry` is a change
    w.ui.FilterComboBox1->setCurrentIndex(entry);
    QCOMPARE(QString::fromStdString(w.ui.FileListBoxFiles->Mask()), mask);
    QStringList got;
    for (const std::string& name : w.ui.FileListBoxFiles->Names())
        got << QString::fromStdString(name);
    QCOMPARE(got, names);
}

void FolderChoiceTest::lineWidth_data()
{
    QTest::addColumn<QStringList>("edits"); // the box's texts, one after another
    // The width after the last edit. A new window has 75, which is why a lone "7a" leaves 75.
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("decimal") << QStringList{"60"} << 60 << QStringList{};
    QTest::newRow("zero is taken") << QStringList{"0"} << 0 << QStringList{};
    // The dollar sign marks hexadecimal: 15 * 16 + 15 = 255.
    QTest::newRow("hexadecimal") << QStringList{"$FF"} << 255 << QStringList{};
    QTest::newRow("negative") << QStringList{"-9"} << -9 << QStringList{};
    // A text that is no whole number is shown as an error; the width stays.
    QTest::newRow("not a number") << QStringList{"7a"} << 75
                                  << QStringList{"'7a' is not a valid whole number"};
    // "7" is taken at once, so the failing "7a" falls back to 7 and not to 75.
    QTest::newRow("typed") << QStringList{"7", "7a"} << 7 << QStringList{"'7a' is not a valid whole number"};
    // An empty box changes nothing.
    QTest::newRow("deleted from the end") << QStringList{"7", ""} << 7 << QStringList{};
}

void FolderChoiceTest::lineWidth()
{
    QFETCH(QStringList, edits);
    QFETCH(int, width);
    QFETCH(QStringList, errors);
    TestWindow& w = *w_;
    // Each text replaces the one before, as the box would change key by key.
    for (const QString& text : edits)
        w.ui.EditCharPerLine->setText(text);
    QCOMPARE(w->CharsPerLine(), width);
    QCOMPARE(w.ui.EditCharPerLine->text(), edits.back()); // the text stays in the box
    QStringList shown;
    for (const std::string& error : w.errors.shown)
        shown << QString::fromStdString(error);
    QCOMPARE(shown, errors);
}

void FolderChoiceTest::namesKeepTheirBytes()
{
    // Names that are not UTF-8 reach the file system exactly as they came.
    const std::string folder = web_->path() + "/d\xFFr";
    // Neither name is valid UTF-8. A hex escape runs on over every hex digit after it, so the
    // characters following these must not be one.
    web_->Write("d\xFFr/caf\xE9.htm", "<p>caf\xE9</p>");
    TestWindow& w = *w_;
    w.picker.SetNextAnswer(folder);
    w->ButtonSourceFolderClick();
    // Compared as std::string: a detour through QString would replace the invalid bytes.
    QCOMPARE(w.ui.EditSourceFolder->Text(), folder + "/");
    QCOMPARE(w.ui.FileListBoxFiles->Names(), platform::StringList{"caf\xE9.htm"});
    w.ui.CheckBoxSubfolders->setChecked(false);
    w->ButtonConvertClick();
    // The conversion runs in a worker, so the result may not exist when the click returns. This
    // keeps handling events until the worker ends, or fails at the timeout.
    QTRY_VERIFY(!w->WorkerAlive());
    // The result lies beside its source because the source button set both folders.
    QVERIFY(Exists(folder + "/caf\xE9.txt"));
}

// Returns 0 when every test passed; the arguments go to Qt Test, so single tests can be picked by
// name.
int RunFolderChoiceTest(int argc, char** argv)
{
    FolderChoiceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FolderChoiceTest.moc"
