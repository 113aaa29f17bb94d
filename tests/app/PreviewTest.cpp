// The preview window: what it shows is what a run writes, it follows the
// settings, writes nothing, and shows a large file from its first part.
#include "AppTestSupport.h"
#include "app/Controls.h"
#include "app/PreviewWindow.h"
#include "app/Texts.h"
#include "platform/FileError.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace {

// A page whose lines wrap at most widths, with the tags and entities the
// plain conversion handles and a site's menu and footer around its text,
// and a text file with characters a page escapes.
const std::string kPage =
    "<html><head><title>T</title></head><body>\r\n"
    "<nav><a href=/>Home</a> <a href=/about>About</a></nav>\r\n"
    "<p>The first paragraph has enough words to be cut into several lines at every width used here.</p>\r\n"
    "<hr><ul><li>one &amp; two</li><li>three</li></ul>\r\n"
    "A line<br>break and   runs   of blanks.\r\n"
    "<footer>Share this page</footer></body></html>\r\n";
const std::string kNotes = "Notes & <b>bold</b>\r\nsecond line\n\nlast";

// The lines shown, as a file holds them.
std::string ShownAsFile(const PreviewWindow& preview)
{
    std::string file;
    for (const QString& line : preview.Text().Lines())
        file += texts::FromShown(line) + "\r\n";
    return file;
}

void Select(TestWindow& w, const std::string& name)
{
    FileListBox& list = *w.ui.FileListBoxFiles;
    for (int row = 0; row < list.Count(); ++row)
        if (list.Name(row) == name)
            list.setCurrentIndex(list.model()->index(row, 0));
}

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void previewIsWhatTheRunWrites_data();
    void previewIsWhatTheRunWrites();
    void doubleClickOpensThePreview();
    void largeFileIsShownFromItsFirstPart();
    void fileStart_data();
    void fileStart();
    void fileThatCannotBeReadShowsWhy();

private:
    std::unique_ptr<TempFolder> program_;
    std::unique_ptr<TempFolder> site_;
    std::unique_ptr<TestWindow> w_;
};

void PreviewTest::init()
{
    program_ = std::make_unique<TempFolder>();
    site_ = std::make_unique<TempFolder>();
    site_->Write("page.htm", kPage);
    site_->Write("notes.txt", kNotes);
    w_ = std::make_unique<TestWindow>(program_->path());
    w_->picker.SetNextAnswer(site_->path());
    (*w_)->ButtonSourceFolderClick();
    w_->ui.FilterComboBox1->setCurrentIndex(2); // all files
}

void PreviewTest::cleanup()
{
    w_.reset();
    site_.reset();
    program_.reset();
}

void PreviewTest::previewIsWhatTheRunWrites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("toHtml");
    QTest::addColumn<QString>("width");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("article");
    QTest::addColumn<QString>("output");
    // The preview is opened with the defined settings (HTML to text, 75,
    // plain) and must follow every change made after it.
    QTest::newRow("HTML to text, width kept") << "page.htm" << false << "75" << false << false << "page.txt";
    QTest::newRow("HTML to text, narrower") << "page.htm" << false << "20" << false << false << "page.txt";
    QTest::newRow("HTML to text, wider") << "page.htm" << false << "200" << false << false << "page.txt";
    QTest::newRow("text to HTML") << "notes.txt" << true << "75" << false << false << "notes.html";
    QTest::newRow("text to HTML, width changed") << "notes.txt" << true << "20" << false << false << "notes.html";
    QTest::newRow("readable text") << "page.htm" << false << "30" << true << false << "page.txt";
    QTest::newRow("readable page") << "notes.txt" << true << "75" << true << false << "notes.html";
    QTest::newRow("article only") << "page.htm" << false << "30" << true << true << "page.txt";
    QTest::newRow("article only, page") << "notes.txt" << true << "75" << true << true << "notes.html";
}

void PreviewTest::previewIsWhatTheRunWrites()
{
    QFETCH(QString, name);
    QFETCH(bool, toHtml);
    QFETCH(QString, width);
    QFETCH(bool, readable);
    QFETCH(bool, article);
    QFETCH(QString, output);
    TestWindow& w = *w_;
    Select(w, name.toStdString());
    auto* menuItem = w->findChild<QAction*>(QStringLiteral("MPreview"));
    QVERIFY(menuItem);
    QCOMPARE(menuItem->shortcut(), QKeySequence(Qt::Key_F3));
    menuItem->trigger();
    PreviewWindow* preview = w->Preview();
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->FileName(), name.toStdString());

    w.ui.EditCharPerLine->setText(width);
    (toHtml ? w.ui.RadioTextToHtml : w.ui.RadioHtmlToText)->setChecked(true);
    w.ui.CheckBoxReadable->setChecked(readable);
    w.ui.CheckBoxArticle->setChecked(article);
    QCOMPARE(preview->Settings().article, article);
    const std::string shown = preview->Output();
    QVERIFY(!shown.empty());
    QCOMPARE(ShownAsFile(*preview), shown);
    QCOMPARE(preview->Text().MarkedColumn(), toHtml ? 0 : width.toInt());
    QVERIFY(!Exists(*site_ / output.toStdString())); // the preview wrote nothing

    w->ButtonConvertClick();
    QTRY_VERIFY(!w->WorkerAlive());
    QCOMPARE(ReadBytes(*site_ / output.toStdString()), shown);
}

void PreviewTest::doubleClickOpensThePreview()
{
    TestWindow& w = *w_;
    w->show();
    FileListBox& list = *w.ui.FileListBoxFiles;
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    int row = 0;
    while (row < list.Count() && list.Name(row) != "page.htm")
        ++row;
    QVERIFY(row < list.Count());
    const QRect cell = list.visualRect(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(w->Preview());
    QCOMPARE(w->Preview()->FileName(), std::string("page.htm"));
    QVERIFY(!w->Preview()->Output().empty());
}

void PreviewTest::largeFileIsShownFromItsFirstPart()
{
    std::string big;
    int last = 0;
    for (; big.size() <= std::size_t(kPreviewLimit) + 100000; ++last)
        big += "<p>paragraph " + std::to_string(last) + "</p>\n";
    --last;
    site_->Write("big.htm", big);
    TestWindow& w = *w_;
    (*w_)->ButtonSourceFolderClick(); // read the list again
    w.ui.FilterComboBox1->setCurrentIndex(0);
    Select(w, "big.htm");
    w->MPreviewClick();
    const PreviewWindow& preview = *w->Preview();
    const double size = static_cast<double>(big.size()) / (1024 * 1024);
    QVERIFY2(preview.Note().endsWith(QStringLiteral("; only the first 4.0 MiB of %1 MiB are shown").arg(size, 0, 'f', 1)),
             qPrintable(preview.Note()));
    // The text is the first part's: it begins with the first paragraph and
    // stops before the file's last one.
    QVERIFY(preview.Output().find("paragraph 0\r\n") != std::string::npos);
    QVERIFY(preview.Output().find("paragraph " + std::to_string(last) + "\r\n") == std::string::npos);
}

void PreviewTest::fileStart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QByteArray>("want");
    QTest::addColumn<bool>("whole");
    QTest::newRow("shorter than the limit") << QByteArray("ab\ncd") << qint64(9) << QByteArray("ab\ncd") << true;
    QTest::newRow("as long as the limit") << QByteArray("ab\ncd") << qint64(5) << QByteArray("ab\ncd") << true;
    // A longer file is cut after the last line break of its first part...
    QTest::newRow("cut after a line") << QByteArray("ab\ncd\nef") << qint64(7) << QByteArray("ab\ncd\n") << false;
    QTest::newRow("cut just after a break") << QByteArray("ab\ncd\nef") << qint64(6) << QByteArray("ab\ncd\n") << false;
    // ... or at the limit when the part has no line break.
    QTest::newRow("one long line") << QByteArray("abcdef") << qint64(4) << QByteArray("abcd") << false;
    QTest::newRow("empty") << QByteArray() << qint64(4) << QByteArray() << true;
}

void PreviewTest::fileStart()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, limit);
    QFETCH(QByteArray, want);
    QFETCH(bool, whole);
    site_->Write("f.htm", content.toStdString());
    const FileStart start = ReadFileStart(*site_ / "f.htm", limit);
    QCOMPARE(start.bytes, want.toStdString());
    QCOMPARE(start.whole, whole);
    QCOMPARE(start.size, qint64(content.size()));
}

void PreviewTest::fileThatCannotBeReadShowsWhy()
{
    // A pipe in a listed file's place is refused at once instead of waiting
    // for a writer; a folder and a missing file give their reasons.
    const std::string pipe = *site_ / "pipe.htm";
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    site_->MakeFolder("folder.htm");
    const struct {
        const char* name;
        int error;
    } cases[] = {{"pipe.htm", EINVAL}, {"folder.htm", EISDIR}, {"gone.htm", ENOENT}};
    for (const auto& c : cases) {
        const std::string path = *site_ / c.name;
        const std::string want = std::string(platform::kCannotOpen) + " " + path + ": " + platform::SystemReason(c.error);
        try {
            ReadFileStart(path);
            QFAIL(c.name);
        } catch (const platform::FileError& error) {
            QCOMPARE(std::string(error.what()), want);
        }
    }

    // The window shows the reason in place of the text.
    TestWindow& w = *w_;
    Select(w, "page.htm");
    std::filesystem::remove(*site_ / "page.htm");
    w->MPreviewClick();
    const std::string path = site_->path() + "//page.htm"; // the run's path: the folder text ends with "/"
    QCOMPARE(texts::FromShown(w->Preview()->Note()),
             std::string(platform::kCannotOpen) + " " + path + ": " + platform::SystemReason(ENOENT));
    QCOMPARE(w->Preview()->Output(), std::string());
    QVERIFY(w->Preview()->Text().Lines().isEmpty());
}

int RunPreviewTest(int argc, char** argv)
{
    PreviewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PreviewTest.moc"
