// Dropping a folder from a file manager on the window: taken as the Open
// button takes a chosen folder, or refused with nothing changed.
#include "AppTestSupport.h"
#include "app/Controls.h"
#include "platform/FileMask.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

class FolderDropTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void drop_data();
    void drop();

private:
    std::unique_ptr<TempFolder> program_;
    std::unique_ptr<TempFolder> web_;
    std::unique_ptr<TestWindow> w_;
};

void FolderDropTest::init()
{
    program_ = std::make_unique<TempFolder>();
    web_ = std::make_unique<TempFolder>();
    web_->Write("site/a.htm", "");
    web_->Write("site/b.htm", "");
    web_->Write("other/c.htm", "");
    web_->Write("caf\xE9/d.htm", "");
    w_ = std::make_unique<TestWindow>(program_->path());
}

void FolderDropTest::cleanup()
{
    w_.reset();
    web_.reset();
    program_.reset();
}

void FolderDropTest::drop_data()
{
    // Addresses: "<web>" stands for the test's folder. "text:" rows carry
    // plain text instead of addresses. `folder` is what the Open button
    // would have been given; empty: the drop is refused.
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("actions");
    QTest::addColumn<QByteArray>("folder");
    const int copyMoveLink = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    // A folder stands for itself, a file for its folder.
    QTest::newRow("folder") << QStringList{"file://<web>/site"} << copyMoveLink << QByteArray("<web>/site");
    QTest::newRow("folder ending in a separator") << QStringList{"file://<web>/site/"} << copyMoveLink
                                                  << QByteArray("<web>/site");
    QTest::newRow("file") << QStringList{"file://<web>/site/a.htm"} << copyMoveLink << QByteArray("<web>/site");
    QTest::newRow("files of one folder") << QStringList{"file://<web>/site/a.htm", "file://<web>/site/b.htm"}
                                         << copyMoveLink << QByteArray("<web>/site");
    QTest::newRow("this machine by name") << QStringList{"file://localhost<web>/site"} << copyMoveLink
                                          << QByteArray("<web>/site");
    QTest::newRow("link only") << QStringList{"file://<web>/site"} << int(Qt::LinkAction) << QByteArray("<web>/site");
    // The root gets its separator appended like any folder, as with the button.
    QTest::newRow("root") << QStringList{"file:///"} << copyMoveLink << QByteArray("/");
    // A name that is not UTF-8 keeps its bytes.
    QTest::newRow("name not UTF-8") << QStringList{"file://<web>/caf%E9/d.htm"} << copyMoveLink
                                    << QByteArray("<web>/caf\xE9");

    // Refused: nothing changes.
    QTest::newRow("two folders") << QStringList{"file://<web>/site", "file://<web>/other"} << copyMoveLink
                                 << QByteArray();
    QTest::newRow("web address") << QStringList{"https://example.org/site/"} << copyMoveLink << QByteArray();
    QTest::newRow("another machine") << QStringList{"file://elsewhere.invalid<web>/site"} << copyMoveLink
                                     << QByteArray();
    QTest::newRow("does not exist") << QStringList{"file://<web>/gone"} << copyMoveLink << QByteArray();
    QTest::newRow("plain text naming a folder") << QStringList{"text:<web>/site"} << copyMoveLink << QByteArray();
    QTest::newRow("no items") << QStringList{} << copyMoveLink << QByteArray();
    // Taking a move would let the file manager delete what was dragged.
    QTest::newRow("move only") << QStringList{"file://<web>/site"} << int(Qt::MoveAction) << QByteArray();
}

void FolderDropTest::drop()
{
    QFETCH(QStringList, items);
    QFETCH(int, actions);
    QFETCH(QByteArray, folder);
    const QByteArray web = QByteArray::fromStdString(web_->path());
    QMimeData mime;
    QList<QUrl> urls;
    for (QString item : items) {
        item.replace(QStringLiteral("<web>"), QString::fromLatin1(web.toPercentEncoding("/")));
        if (item.startsWith(QStringLiteral("text:")))
            mime.setText(item.mid(5));
        else
            urls << QUrl::fromEncoded(item.toLatin1(), QUrl::StrictMode);
    }
    if (!urls.isEmpty())
        mime.setUrls(urls);
    const bool taken = !folder.isEmpty();
    const std::string want = QByteArray(folder).replace("<web>", web).toStdString();

    TestWindow& w = *w_;
    const std::string sourceBefore = w.ui.EditSourceFolder->Text();
    const platform::StringList namesBefore = w.ui.FileListBoxFiles->Names();
    const QPoint middle = w->rect().center();
    QDragEnterEvent enter(middle, Qt::DropActions(actions), &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDropEvent dropped(middle, Qt::DropActions(actions), &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &dropped);
    QCOMPARE(dropped.isAccepted(), taken);

    if (taken) {
        QVERIFY(dropped.dropAction() != Qt::MoveAction);
        QCOMPARE(w.ui.EditSourceFolder->Text(), want + "/");
        QCOMPARE(w.ui.EditResultFolder->Text(), want + "/");
        QCOMPARE(w.ui.FileListBoxFiles->Names(), platform::ListMatchingFiles(want + "/", platform::kHtmlMask));
    } else {
        QCOMPARE(w.ui.EditSourceFolder->Text(), sourceBefore);
        QCOMPARE(w.ui.EditResultFolder->Text(), sourceBefore);
        QCOMPARE(w.ui.FileListBoxFiles->Names(), namesBefore);
    }
    QVERIFY(w.picker.titles.empty()); // no dialog
}

int RunFolderDropTest(int argc, char** argv)
{
    FolderDropTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FolderDropTest.moc"
