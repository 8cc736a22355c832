/*
 * Tests the rules that decide whether a folder may be synchronized, and the dialogs that put those
 * rules to the user. Each test builds a real folder tree and a settings store with two accounts,
 * then either asks FolderCheck directly or drives DialogHelper with a scripted folder chooser and
 * scripted message box answers. The check reports a refusal, the overlapping settings and whether
 * the folder is missing; the helper turns these into questions and remembers which settings the
 * user agreed to replace. Removing those settings is a separate, later call, and the tests watch
 * the store's signal to keep the two apart.
 */
#include "LogCapture.h"
#include "MessageBoxScript.h"
#include "SyncSettingsStore.h"
#include "TestMain.h"

#include "syncui/DialogHelper.h"
#include "syncui/FolderCheck.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

// Folders under one temporary tree: Data (anna's Private), Box (bert's),
// Enc (anna's encrypted Team, storage .Enc-encrypted with a file), Database
// beside Data, Full (a file in it), Empty, .Fresh-encrypted left over from an
// earlier drive, a link to Data and a link to the tree itself.
struct Tree
{
    explicit Tree(SyncSettingsStore &st)
    {
        // The temporary directory may itself be reached through a link. The check reports resolved
        // paths, so the expected ones must start from a resolved root or equal folders would
        // compare as different.
        root = FolderCheck::resolvedPath(dir.path());
        for (const char *sub : {"Data/sub", "Box", "Enc", ".Enc-encrypted", "Database", "Full", "Empty",
                                ".Fresh-encrypted"})
            QDir().mkpath(path(QLatin1String(sub)));
        // The files decide the outcome of the encrypted cases: a folder or storage folder with
        // content is treated differently from an empty one.
        touch(QStringLiteral(".Enc-encrypted/0001"));
        touch(QStringLiteral("Full/notes.txt"));
        touch(QStringLiteral(".Fresh-encrypted/0001"));
        touch(QStringLiteral("file.txt"));
        QFile::link(path(QStringLiteral("Data")), path(QStringLiteral("link")));
        // This link points back at the tree, so "up/Data/sub" and "Data/sub" are one folder under
        // two spellings.
        QFile::link(root, path(QStringLiteral("up")));
        st.add(QStringLiteral("S1"), path(QStringLiteral("Data")));
        st.add(QStringLiteral("S2"), path(QStringLiteral("Enc")), 1);
        // Settings are stored for the account in force, so the switch has to come before Box is
        // added. Switching back leaves anna current, matching the name the tests pass to the
        // check.
        st.asBert();
        st.add(QStringLiteral("S1"), path(QStringLiteral("Box")));
        st.asAnna();
    }

    QString path(const QString &sub) const { return root + QLatin1Char('/') + sub; }
    void touch(const QString &sub) const
    {
        QFile f(path(sub));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }

    QTemporaryDir dir;
    QString root;
};

// What the check leaves: refused, or the questions that remain, or "ok".
QString summary(const FolderCheck::Result &r)
{
    // A refusal ends the matter, so it is reported alone even if overlaps or a missing folder were
    // found too. Otherwise the parts are joined in the order they are asked, as in "replace Bert
    // private; create".
    if (r.refused())
        return QStringLiteral("refused");
    QStringList parts;
    if (!r.overlapping.isEmpty()) {
        QStringList names;
        for (const SyncSetting &s : r.overlapping)
            names << s.safeName();
        parts << QStringLiteral("replace ") + names.join(QStringLiteral(", "));
    }
    if (r.missing)
        parts << QStringLiteral("create");
    return parts.isEmpty() ? QStringLiteral("ok") : parts.join(QStringLiteral("; "));
}

} // namespace

class TestFolderCheck : public QObject
{
    Q_OBJECT
private slots:
    // The chooser is static and the tests install lambdas that refer to their own local variables.
    // Qt Test calls this after every test function and data row, so no chooser outlives the
    // variables it refers to.
    void cleanup() { DialogHelper::setFolderChooser({}); }

    void rules_data()
    {
        // Folder: relative to the tree unless it starts with "/" or "~" (home)
        // or ":data" (the XDG data folder). Path: the resolved path expected
        // (relative to the tree), empty when not checked.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("path");

        QTest::newRow("equal to own") << "Data" << false << "replace Private" << "Data";
        QTest::newRow("trailing slash") << "Data/" << false << "replace Private" << "Data";
        QTest::newRow("inside own") << "Data/sub" << false << "replace Private" << "Data/sub";
        // The check runs for anna but must find bert's setting as well. As the folder does not
        // exist yet, two questions remain.
        QTest::newRow("inside other account") << "Box/new" << false << "replace Bert private; create" << "Box/new";
        // The dot stands for the tree itself, which contains all three synced folders. Their order
        // here is the order of the result, and overlapTextNamesOwner() relies on it.
        QTest::newRow("containing own and other") << "." << false << "replace Bert private, Private, Team" << "";
        // "Database" begins with "Data" without lying inside it, so paths must be compared by
        // whole components. The next two rows try the reverse, where the new name is the start of
        // a synced one.
        QTest::newRow("Data beside Database") << "Database" << false << "ok" << "Database";
        QTest::newRow("name that leads another") << "Dat" << false << "create" << "Dat";
        QTest::newRow("Bo beside Box") << "Bo" << false << "create" << "Bo";
        QTest::newRow("dotted path") << "Database/../Data/./sub" << false << "replace Private" << "Data/sub";
        // The text of the path gives no hint of an overlap here; it shows only once the link has
        // been followed to Data.
        QTest::newRow("link to a synced folder") << "link" << false << "replace Private" << "Data";
        QTest::newRow("link in a parent") << "up/Data/sub" << false << "replace Private" << "Data/sub";
        // The last part does not exist, so the path cannot be resolved as a whole. The link in the
        // existing part must still be followed and the missing name kept: "up/Database/new"
        // becomes "Database/new".
        QTest::newRow("link in a parent, missing end") << "up/Database/new" << false << "create" << "Database/new";
        QTest::newRow("home") << "~" << false << "refused" << "";
        QTest::newRow("root") << "/" << false << "refused" << "";
        QTest::newRow("XDG data folder") << ":data" << false << "refused" << "";
        QTest::newRow("folder in XDG data") << ":data/corvane" << false << "refused" << "";
        // This folder holds the encrypted files of Enc, so it is refused outright and not offered
        // as an overlap to replace.
        QTest::newRow("storage folder") << ".Enc-encrypted" << false << "refused" << "";
        QTest::newRow("inside storage folder") << ".Enc-encrypted/x" << false << "refused" << "";
        QTest::newRow("a file") << "file.txt" << false << "refused" << "";
        // An encrypted setting needs a folder that is missing or empty, and no filled storage
        // folder of the same name beside it. The last two rows show that a plain setting is held
        // to neither rule: Full is accepted, and Fresh only has to be created.
        QTest::newRow("encrypted on missing") << "New" << true << "create" << "New";
        QTest::newRow("encrypted on empty") << "Empty" << true << "ok" << "Empty";
        QTest::newRow("encrypted on non-empty") << "Full" << true << "refused" << "";
        QTest::newRow("encrypted, old storage") << "Fresh" << true << "refused" << "";
        QTest::newRow("plain on non-empty") << "Full" << false << "ok" << "Full";
        QTest::newRow("plain, old storage") << "Fresh" << false << "create" << "Fresh";
    }

    void rules()
    {
        QFETCH(QString, folder);
        QFETCH(bool, encrypted);
        QFETCH(QString, expected);
        QFETCH(QString, path);
        SyncSettingsStore st;
        Tree tree(st);

        QString given;
        // Special forms are tested before the tree is put in front. For ":data/corvane", mid(5)
        // drops the five characters of ":data" and leaves "/corvane" to follow the data folder.
        if (folder.startsWith(QLatin1Char('/')))
            given = folder;
        else if (folder == QLatin1String("~"))
            given = QDir::homePath();
        else if (folder.startsWith(QLatin1String(":data")))
            given = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + folder.mid(5);
        else
            given = tree.path(folder);

        const FolderCheck check(st.dao.get(), QStringLiteral("anna"));
        const FolderCheck::Result result = check.check(given, encrypted);
        QCOMPARE(summary(result), expected);
        // An empty expected path means the row makes no claim about it, as with the refused rows.
        if (!path.isEmpty())
            QCOMPARE(result.path, tree.path(path));
        // The refusal has to name the folder in the form the user sees, with native separators,
        // and escaped because the text is shown as HTML.
        if (result.refused())
            QVERIFY2(result.refusal.contains(QDir::toNativeSeparators(result.path).toHtmlEscaped()),
                     qPrintable(result.refusal));
    }

    void overlapTextNamesOwner()
    {
        SyncSettingsStore st;
        Tree tree(st);
        const FolderCheck check(st.dao.get(), QStringLiteral("anna"));
        const FolderCheck::Result result = check.check(tree.root, false);
        // All three settings overlap the root. Index 0 is bert's and index 1 is anna's Private,
        // which gives one text for each kind of owner.
        QCOMPARE(result.overlapping.size(), 3);
        // The last argument picks the ending: true offers to replace the setting, false asks for a
        // different folder.
        const QString other = check.overlapText(result.path, result.overlapping.at(0), true);
        QVERIFY(other.contains(QStringLiteral("user <b>\"bert\"</b>")));
        QVERIFY(other.endsWith(QStringLiteral("Do you want to replace that synchronization setting?")));
        const QString own = check.overlapText(result.path, result.overlapping.at(1), false);
        QVERIFY(own.contains(QStringLiteral("<b>\"Private\"</b> used by <b>yourself</b>")));
        QVERIFY(own.endsWith(QStringLiteral("Please choose a different folder.")));
    }

    void namesAreEscaped()
    {
        SyncSettingsStore st;
        QTemporaryDir dir;
        // The folder is never created, since only its name matters. It holds markup and an
        // ampersand, which must come out as "&lt;b&gt;a&amp;b&lt;/b&gt;".
        const QString folder = FolderCheck::resolvedPath(dir.path()) + QStringLiteral("/<b>a&b</b>");
        st.add(QStringLiteral("S1"), folder);
        const FolderCheck check(st.dao.get(), QStringLiteral("anna"));
        const QString text = check.overlapText(folder, check.check(folder, false).overlapping.value(0), true);
        QVERIFY(text.contains(QStringLiteral("&lt;b&gt;a&amp;b&lt;/b&gt;")));
        // Finding the escaped form is not enough, as the text could contain the raw name in a
        // second place.
        QVERIFY(!text.contains(QStringLiteral("<b>a&b")));
    }

    // The pick settles every question; removal waits for the caller's store.
    void pickValidFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("replaced");

        using B = QMessageBox;
        const QString used = QStringLiteral("Folder already used!");
        QTest::newRow("free folder") << "Database" << QList<int>{} << true << QStringList{} << 0;
        QTest::newRow("replace yes") << "Data" << QList<int>{B::Yes} << true << QStringList{used} << 1;
        QTest::newRow("replace no") << "Data" << QList<int>{B::No} << false << QStringList{used} << 0;
        // The overlap is settled before the folder is created. Saying no to the second question
        // drops the yes already given, so nothing is left to replace.
        QTest::newRow("yes, then no to create")
            << "Box/new" << QList<int>{B::Yes, B::No} << false << QStringList{used, "Info"} << 0;
        QTest::newRow("yes, yes to create")
            << "Box/new" << QList<int>{B::Yes, B::Yes} << true << QStringList{used, "Info"} << 1;
        // Each overlapping setting gets its own question, and the first no ends the pick without
        // asking about the third.
        QTest::newRow("all three, second refused")
            << "." << QList<int>{B::Yes, B::No} << false << QStringList{used, used} << 0;
        QTest::newRow("all three replaced")
            << "." << QList<int>{B::Yes, B::Yes, B::Yes} << true << QStringList{used, used, used} << 3;
        // A refusal is only a notice to confirm, so Ok still leaves the folder rejected.
        QTest::newRow("refused folder")
            << ".Enc-encrypted" << QList<int>{B::Ok} << false
            << QStringList{"Folder cannot be synchronized"} << 0;
    }

    void pickValidFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QList<int>, answers);
        QFETCH(bool, accepted);
        QFETCH(QStringList, titles);
        QFETCH(int, replaced);
        SyncSettingsStore st;
        Tree tree(st);
        const int before = st.dao->getListOfAllUsers().size();
        // The spy is in place before the pick, so a removal during the dialogs would be counted as
        // well.
        QSignalSpy removed(st.dao.get(), &SyncSettingsDao::settingRemoved);

        DialogHelper::setFolderChooser(
            [&](QWidget *, const QString &) { return std::optional<QStringList>(QStringList{tree.path(folder)}); });
        MessageBoxScript script;
        for (int answer : answers)
            script.add(QMessageBox::StandardButton(answer));
        DialogHelper helper(st.dao.get(), QStringLiteral("anna"));
        const QString picked = helper.pickValidFolder(nullptr, QStringLiteral("Pick"));

        QCOMPARE(!picked.isEmpty(), accepted);
        QCOMPARE(script.titles, titles);
        QCOMPARE(script.unexpected, 0);
        QCOMPARE(helper.replacedSettings().size(), replaced);
        // Nothing is removed by picking, whatever was answered.
        QCOMPARE(removed.count(), 0);
        QCOMPARE(st.dao->getListOfAllUsers().size(), before);
        // For "Box/new" the folder did not exist before, so this shows that yes to the question
        // really created it.
        if (accepted)
            QVERIFY(QFileInfo(picked).isDir());

        // Only this call removes settings, one signal for each. With an empty list it must still
        // succeed and remove nothing.
        QVERIFY(DialogHelper::replaceSettings(st.dao.get(), helper.replacedSettings()));
        QCOMPARE(removed.count(), replaced);
    }

    void cancelledOrEmptyPickShowsNothing_data()
    {
        // A cancelled dialog gives no value at all, while the other rows give a list with nothing
        // usable in it. All three must end the same way.
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("cancelled") << true << QStringList{};
        QTest::newRow("nothing selected") << false << QStringList{};
        QTest::newRow("empty entry") << false << QStringList{QString()};
    }

    void cancelledOrEmptyPickShowsNothing()
    {
        QFETCH(bool, cancel);
        QFETCH(QStringList, entries);
        SyncSettingsStore st;
        DialogHelper::setFolderChooser([&](QWidget *, const QString &) {
            return cancel ? std::nullopt : std::optional<QStringList>(entries);
        });
        MessageBoxScript script;
        DialogHelper helper(st.dao.get(), QStringLiteral("anna"));
        // The result must be null and not merely empty. The script holds no answers, as neither
        // kind of pick may open a box.
        QVERIFY(helper.pickValidFolder(nullptr, QStringLiteral("Pick")).isNull());
        QVERIFY(helper.pickValidDefaultFolder(nullptr, QStringLiteral("Pick")).isNull());
        QVERIFY(script.titles.isEmpty());
    }

    // A caller's own words for the question: each placeholder gets its value,
    // and the one for the user whose setting it is only where the text has it.
    void callersWording_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        // The first word is the folder relative to the tree, and the test puts the full path in
        // its place. The rest is what the wording must produce from the setting's name and owner.
        QTest::newRow("own setting") << "Data/sub" << "Data/sub in Private, yours";
        QTest::newRow("another user's") << "Box" << "Box in Bert private of bert";
    }

    void callersWording()
    {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        SyncSettingsStore st;
        Tree tree(st);
        DialogHelper::setFolderChooser(
            [&](QWidget *, const QString &) { return std::optional<QStringList>(QStringList{tree.path(folder)}); });
        MessageBoxScript script({QMessageBox::No});
        DialogHelper helper(st.dao.get(), QStringLiteral("anna"));
        DialogHelper::Wording wording;
        // This text has no %3. Filling in a third value regardless would make QString::arg log a
        // warning, which the last check of this test looks for.
        wording.replaceOwn = QStringLiteral("%1 in %2, yours");
        wording.replaceOther = QStringLiteral("%1 in %2 of %3");
        helper.setWording(wording);
        LogCapture log;
        QVERIFY(helper.pickValidFolder(nullptr, QStringLiteral("Pick")).isNull());
        QCOMPARE(script.titles, QStringList{QStringLiteral("Folder already used!")});
        // The expected text is split at its first space: "Data/sub in Private, yours" becomes the
        // escaped full path of Data/sub, a space, and "in Private, yours".
        QCOMPARE(script.texts.value(0), tree.path(text.section(QLatin1Char(' '), 0, 0)).toHtmlEscaped()
                                            + QLatin1Char(' ') + text.section(QLatin1Char(' '), 1));
        QVERIFY2(log.texts(QtWarningMsg).filter(QStringLiteral("QString::arg")).isEmpty(),
                 qPrintable(log.texts(QtWarningMsg).join('\n')));
    }

    void defaultFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        // A missing default folder is accepted without a question, unlike in pickValidFolder(),
        // where the user is asked whether to create it.
        QTest::newRow("free, missing") << "Dat" << true << "";
        QTest::newRow("own overlap") << "Data/sub" << false << "used by <b>yourself</b>";
        QTest::newRow("other's overlap") << "Box" << false << "user <b>\"bert\"</b>";
        QTest::newRow("containing") << "." << false << "Please choose a different folder.";
    }

    void defaultFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        SyncSettingsStore st;
        Tree tree(st);
        // The chooser adds a trailing slash, and the accepted path is expected without it, so the
        // pick has to return the cleaned form.
        DialogHelper::setFolderChooser(
            [&](QWidget *, const QString &) { return std::optional<QStringList>(QStringList{tree.path(folder) + "/"}); });
        MessageBoxScript script({QMessageBox::Ok});
        DialogHelper helper(st.dao.get(), QStringLiteral("anna"));
        const QString picked = helper.pickValidDefaultFolder(nullptr, QStringLiteral("Base"));
        if (accepted) {
            QCOMPARE(picked, tree.path(folder));
            QVERIFY(!QFileInfo::exists(picked)); // never created
            QVERIFY(script.titles.isEmpty());
        } else {
            QVERIFY(picked.isNull());
            // An overlap cannot be replaced from here: the box has its own title, takes just Ok,
            // and the text asks for another folder.
            QCOMPARE(script.titles, QStringList{QStringLiteral("Folder already synchronized")});
            QVERIFY2(script.texts.value(0).contains(text), qPrintable(script.texts.value(0)));
        }
    }
};

CORVANE_GUI_TEST_MAIN(TestFolderCheck)
#include "tst_foldercheck.moc"
