// Which picture each call shows, compared with the resource it must come
// from; and the words for the space types.

#include "TestMain.h"

#include "syncui/widgets/SpacePresentation.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

namespace {
// Both sides of a comparison take the same way, file to pixmap to image: a
// pixmap keeps premultiplied pixels, and how that rounds depends on the
// processor's code path.
QImage pictureOf(const QPixmap &pixmap)
{
    // Images in different formats do not compare equal even when they look the same, so both sides
    // are brought to one format. picturesAreDistinct() depends on it too, since it compares raw
    // bytes.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A path that cannot be loaded ends as a null image, just like an empty name. Callers have to test
// for null, because two null images compare equal.
QImage image(const QString &resource)
{
    return resource.isEmpty() ? QImage() : pictureOf(QPixmap(resource));
}
} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data". Icon sizes
// travel through the tables as int and are cast back in the test, which also lets rows pass
// numbers that name no size.
class SpacePresentationTest : public QObject
{
    Q_OBJECT

private slots:
    // The autosync flag changes the picture just at SyncSize: the small private row gives the same
    // file with and without it. INBOX without autosync uses its medium picture at that size, and
    // an unknown type gets the attention picture whatever the flag.
    void spaceIcons_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("autosync");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("resource");
        QTest::newRow("private small") << "PRIVATE" << false << int(Small) << ":/res/space/privatesafe_small.png";
        QTest::newRow("private small ignores autosync") << "PRIVATE" << true << int(Small) << ":/res/space/privatesafe_small.png";
        QTest::newRow("team medium") << "TEAMSAFE" << false << int(Medium) << ":/res/space/teamspace_medium.png";
        QTest::newRow("mail-in large") << "MAIL_IN" << false << int(Large) << ":/res/space/mailin_large.png";
        QTest::newRow("team sync size") << "TEAMSAFE" << false << int(SyncSize) << ":/res/space/teamspace_sync_size.png";
        QTest::newRow("team autosync") << "TEAMSAFE" << true << int(SyncSize) << ":/res/space/teamspace_autosync.png";
        QTest::newRow("inbox sync size falls back to medium") << "INBOX" << false << int(SyncSize) << ":/res/space/inbox_medium.png";
        QTest::newRow("inbox autosync") << "INBOX" << true << int(SyncSize) << ":/res/space/inbox_autosync.png";
        QTest::newRow("unknown type small") << "SHARED" << false << int(Small) << ":/res/tabs/attention_icon_20x20.png";
        // Types are matched with case: lower-case "private" counts as unknown.
        QTest::newRow("unknown type large") << "private" << false << int(Large) << ":/res/tabs/attention_icon_40x40.png";
        // An error row shows the attention picture in its own 35 px size.
        QTest::newRow("unknown type sync size") << "SHARED" << true << int(SyncSize)
                                                << ":/res/tabs/attention_icon_35x35.png";
    }

    void spaceIcons()
    {
        QFETCH(QString, type);
        QFETCH(bool, autosync);
        QFETCH(int, size);
        QFETCH(QString, resource);
        const QPixmap picture = spaceIcon(type, autosync, SpaceIconSize(size));
        // Checked before the contents, because a resource that fails to load would make both
        // images null and the comparison below would pass.
        QCOMPARE(picture.isNull(), resource.isEmpty());
        if (!resource.isEmpty())
            QCOMPARE(pictureOf(picture), image(resource));
    }

    // The first word of "call" picks the function and the second is its argument, so "attention 3"
    // becomes attentionIcon(SpaceIconSize(3)). An empty string in the list means that a null
    // pixmap is expected in that place, not that nothing is returned.
    void otherPictures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("resources");
        QTest::newRow("attention small") << "attention 0" << QStringList{":/res/tabs/attention_icon_20x20.png"};
        QTest::newRow("attention medium") << "attention 1" << QStringList{":/res/tabs/attention_icon_30x30.png"};
        QTest::newRow("attention sync size") << "attention 3" << QStringList{":/res/tabs/attention_icon_35x35.png"};
        QTest::newRow("attention other size") << "attention 7" << QStringList{""};
        // A known type gives two pictures, compared in this order. An unknown one gives a single
        // attention picture in the medium size, so callers cannot count on two.
        QTest::newRow("syncing private") << "syncing PRIVATE"
                                         << QStringList{":/res/space/privatesafe_syncing_1.png",
                                                        ":/res/space/privatesafe_syncing_2.png"};
        QTest::newRow("syncing unknown") << "syncing X" << QStringList{":/res/tabs/attention_icon_30x30.png"};
        QTest::newRow("message info") << "msgbox 0" << QStringList{":/res/msgbox/msgbox_infoicon.png"};
        QTest::newRow("message warning") << "msgbox 1" << QStringList{":/res/msgbox/msgbox_warningicon.png"};
        // Critical shares the warning picture, so these two rows expect the same file.
        QTest::newRow("message critical") << "msgbox 2" << QStringList{":/res/msgbox/msgbox_warningicon.png"};
        QTest::newRow("message question") << "msgbox 3" << QStringList{":/res/msgbox/msgbox_questionicon.png"};
        QTest::newRow("message other") << "msgbox 7" << QStringList{""};
    }

    void otherPictures()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, resources);
        const QStringList parts = call.split(' ');
        QList<QPixmap> pictures;
        if (parts[0] == "attention")
            pictures << attentionIcon(SpaceIconSize(parts[1].toInt()));
        else if (parts[0] == "syncing")
            pictures = spaceSyncingIcons(parts[1]);
        else
            pictures << messageBoxIcon(parts[1].toInt());
        // QCOMPARE leaves the function on failure, so the loop below never indexes past the end of
        // the shorter list.
        QCOMPARE(pictures.size(), resources.size());
        for (int i = 0; i < pictures.size(); ++i) {
            QCOMPARE(pictures[i].isNull(), resources[i].isEmpty());
            if (!resources[i].isEmpty())
                QCOMPARE(pictureOf(pictures[i]), image(resources[i]));
        }
    }

    void picturesAreDistinct()
    {
        // Otherwise the comparisons above could not tell two files apart.
        QSet<QByteArray> seen;
        const QStringList folders{":/res/space", ":/res/tabs", ":/res/msgbox"};
        int files = 0;
        for (const QString &folder : folders) {
            for (const QString &name : QDir(folder).entryList()) {
                // Every entry of the three folders has to load as a picture, so a resource of
                // another kind added there fails this test.
                const QImage img = image(folder + "/" + name);
                QVERIFY2(!img.isNull(), qPrintable(name));
                // The byte array copies the pixels, so the key stays valid after img is gone.
                // Equal pixels collapse into one key: with one duplicate among the files, the set
                // ends up one smaller than the count.
                seen.insert(QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes())));
                ++files;
            }
        }
        QCOMPARE(seen.size(), files);
    }

    void words_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("word");
        QTest::newRow("small") << int(Small) << "small";
        QTest::newRow("medium") << int(Medium) << "medium";
        QTest::newRow("large") << int(Large) << "large";
        QTest::newRow("sync size") << int(SyncSize) << "sync_size";
        // 4 stands for a number without a size name; it has to give an empty word and not that of
        // a neighbouring size.
        QTest::newRow("other") << 4 << "";
    }

    void words()
    {
        QFETCH(int, size);
        QFETCH(QString, word);
        QCOMPARE(iconSizeName(SpaceIconSize(size)), word);
    }

    void descriptions()
    {
        // MAIL_IN is the one type here with a description. Its text has three line breaks, hence
        // four parts after the split.
        for (const char *type : {"PRIVATE", "TEAMSAFE", "INBOX", "OTHER"})
            QCOMPARE(spaceTypeDescriptions(type), QString());
        const QString mailIn = spaceTypeDescriptions("MAIL_IN");
        QCOMPARE(mailIn.split('\n').size(), 4);
        QVERIFY(mailIn.startsWith("Mail-In is an integrated email inbox in your online account."));
    }

    void folderIconBesideTheProgram()
    {
        // The path is built from the program's own folder, not from the working directory, so it
        // does not depend on where the program was started.
        QCOMPARE(folderIconPath(), QCoreApplication::applicationDirPath() + "/folder_icon.png");
    }
};

CORVANE_GUI_TEST_MAIN(SpacePresentationTest)
#include "tst_spacepresentation.moc"
