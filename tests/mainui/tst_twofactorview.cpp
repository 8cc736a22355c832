/*
 * Plays both the user and the service against a VeltoTwoFactorView and checks its child widgets,
 * found by object name, and the signals it emits. A test usually starts with offer(), which hands
 * over the usable methods and prepares the form; photoTAN and iTAN are then requested at once,
 * mobileTAN only after a click. The test answers as the service would, with setPhotoTan(),
 * setSmsReference() or setITan(), and only then does the TAN field appear. View and request spy
 * are rebuilt around each data row, so request counts start at zero.
 */
#include "LogCapture.h"
#include "TestMain.h"

#include "mainui/VeltoTwoFactorView.h"
#include "syncui/widgets/ComboBox.h"

#include <QApplication>
#include <QBuffer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <memory>

using Methods = TwoFactorMethodMap;

namespace {

const auto Active = TwoFactorMethodState::ACTIVE;
const auto Inactive = TwoFactorMethodState::INACTIVE;

// Gives a one-colour PNG of the wanted size as Base64 text, the form in which setPhotoTan() takes
// its picture. One bit per pixel keeps even the widest test picture small.
QString pngBase64(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    // A new QImage has undefined pixels, so they are set before saving.
    image.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class TestTwoFactorView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void preparedForm_data();
    void preparedForm();
    void unusableStatesShowTheirText_data();
    void unusableStatesShowTheirText();
    void brandTextsCarryTheSupportNumber();
    void requestIsSentOnce();
    void tanLengths_data();
    void tanLengths();
    void keys();
    void challengeForAnotherProcedure();
    void serviceTextsAreEscaped_data();
    void serviceTextsAreEscaped();
    void photoTan_data();
    void photoTan();
    void wrongTanAsksAgain();
    void failedRequestOffersTheMethodAgain_data();
    void failedRequestOffersTheMethodAgain();

private:
    // Finds a child of the current view by object name and type, or null when none matches, so the
    // names used here must equal those the view sets. The pointers end with the view and must be
    // fetched again after view.reset().
    template <typename T = QWidget>
    T *w(const char *name) const { return view->findChild<T *>(QLatin1String(name)); }
    // Asks whether the widget would be visible if the view were, so the result does not depend on
    // the window really being on screen. A hidden parent between the two also counts as hidden.
    bool shown(const char *name) const { return w(name)->isVisibleTo(view.get()); }
    ComboBox *combo() const { return w<ComboBox>("tanMethodComboBox"); }
    // The number and the methods go in before prepareTanForm(), which picks a method and may
    // request it straight away. The argument false means no failed attempt came before;
    // wrongTanAsksAgain() passes true and expects the error frame.
    void offer(const Methods &methods)
    {
        view->setSmsNumber(QStringLiteral("+00 1"));
        view->setTwoFactorMethods(methods);
        view->prepareTanForm(false);
    }

    std::unique_ptr<VeltoTwoFactorView> view;
    // Counts the methods the view asked for. It is bound to one view object, so a test that
    // replaces the view needs a new spy before it can count again.
    std::unique_ptr<QSignalSpy> requests;
};

void TestTwoFactorView::init()
{
    view.reset(new VeltoTwoFactorView);
    view->show();
    // Connected before a test offers methods, because prepareTanForm() can already emit the first
    // request.
    requests.reset(new QSignalSpy(view.get(), &VeltoTwoFactorView::requestTanMethod));
}

void TestTwoFactorView::cleanup()
{
    // The spy goes before the view it listens to.
    requests.reset();
    view.reset();
}

void TestTwoFactorView::preparedForm_data()
{
    QTest::addColumn<Methods>("methods");
    QTest::addColumn<QString>("rows");     // combo rows visible: photoTAN, mobileTAN, iTAN
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("requested");    // the method asked for at once, 0 none
    // Visible or enabled, 1 or 0: spinner, TAN input, Request TAN visible and enabled,
    // Confirm visible and enabled; "*" when the form is left as it was.
    QTest::addColumn<QString>("controls");

    // With several usable methods the first combo row wins and is requested at once. "100010"
    // reads: spinner shown, no TAN field, Request TAN hidden and disabled, Confirm shown but
    // disabled.
    QTest::newRow("all three active")
        << Methods{{TwoFactorMethod::PHOTOTAN, Active}, {TwoFactorMethod::MTAN, Active}, {TwoFactorMethod::ITAN, Active}}
        << "111" << 0 << int(TwoFactorMethod::PHOTOTAN) << "100010";
    // An inactive method loses its row, so the choice falls to row 1. mobileTAN is not requested
    // by itself: Request TAN is shown and enabled, and Confirm stays hidden until the TAN was
    // sent.
    QTest::newRow("photoTAN inactive")
        << Methods{{TwoFactorMethod::PHOTOTAN, Inactive}, {TwoFactorMethod::MTAN, Active}, {TwoFactorMethod::ITAN, Active}}
        << "011" << 1 << 0 << "001100";
    QTest::newRow("only iTAN") << Methods{{TwoFactorMethod::ITAN, Active}} << "001" << 2
                               << int(TwoFactorMethod::ITAN) << "100010";
    // Unlike an inactive method, a locked one keeps its row and can be selected, but Request TAN
    // is disabled.
    QTest::newRow("mobileTAN locked")
        << Methods{{TwoFactorMethod::MTAN, TwoFactorMethodState::TEMPORARILY_LOCKED}} << "010" << 1 << 0 << "001000";
    // Without any method there is no row to select: the index stays 0 and nothing is requested.
    QTest::newRow("nothing offered") << Methods{} << "000" << 0 << 0 << "*";
}

void TestTwoFactorView::preparedForm()
{
    QFETCH(Methods, methods);
    QFETCH(QString, rows);
    QFETCH(int, current);
    QFETCH(int, requested);
    QFETCH(QString, controls);

    offer(methods);
    QString visibleRows;
    for (int row = 0; row < 3; ++row)
        visibleRows += combo()->isItemVisible(row) ? '1' : '0';
    QCOMPARE(visibleRows, rows);
    QCOMPARE(combo()->currentIndex(), current);
    // Zero stands for no request, which works only while no method that is requested by itself has
    // the enum value 0.
    QCOMPARE(requests->count(), requested ? 1 : 0);
    if (requested)
        QCOMPARE(int(requests->first().at(0).value<TwoFactorMethod>()), requested);

    if (controls != QLatin1String("*")) {
        QString seen;
        // The order must match the digits described at the "controls" column. Enabled is read
        // separately from visible, because a hidden button has an enabled state too.
        for (bool on : {shown("spinnerFrame"), shown("tanInputLine"), shown("requestTanButton"),
                        w("requestTanButton")->isEnabled(), shown("proceedButton"), w("proceedButton")->isEnabled()})
            seen += on ? '1' : '0';
        QCOMPARE(seen, controls);
    }
    QVERIFY(!shown("errorFrame"));
}

// The state column holds raw TwoFactorMethodState values, named by the rows: 2 initial, 3
// permanently locked, 4 temporarily locked, 5 unknown. States 2 and 5 lead to the "unsupported"
// texts. photoTAN has one text for both locks, while iTAN tells them apart.
void TestTwoFactorView::unusableStatesShowTheirText_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    const int photo = int(TwoFactorMethod::PHOTOTAN), mtan = int(TwoFactorMethod::MTAN), itan = int(TwoFactorMethod::ITAN);
    QTest::newRow("photoTAN temporarily") << photo << 4 << "phototanLabel" << "LABEL_2FA_PHOTOTAN_LOCKED_TEXT";
    QTest::newRow("photoTAN permanently") << photo << 3 << "phototanLabel" << "LABEL_2FA_PHOTOTAN_LOCKED_TEXT";
    QTest::newRow("photoTAN initial") << photo << 2 << "phototanLabel" << "LABEL_2FA_PHOTOTAN_UNSUPPORTED_TEXT";
    QTest::newRow("mobileTAN unknown") << mtan << 5 << "mtanLabel" << "LABEL_2FA_MTAN_UNSUPPORTED_TEXT";
    QTest::newRow("mobileTAN permanently") << mtan << 3 << "mtanLabel" << "LABEL_2FA_MTAN_LOCKED_TEXT";
    QTest::newRow("iTAN temporarily") << itan << 4 << "itanLabel" << "LABEL_2FA_ITAN_LOCKED_TEMP_TEXT";
    QTest::newRow("iTAN permanently") << itan << 3 << "itanLabel" << "LABEL_2FA_ITAN_LOCKED_PERM_TEXT";
    QTest::newRow("iTAN initial") << itan << 2 << "itanLabel" << "LABEL_2FA_ITAN_UNSUPPORTED_TEXT";
}

void TestTwoFactorView::unusableStatesShowTheirText()
{
    QFETCH(int, method);
    QFETCH(int, state);
    QFETCH(QString, label);
    QFETCH(QString, text);

    // The method under test is the only one offered, so the form has to select it although it
    // cannot be used.
    offer({{TwoFactorMethod(method), TwoFactorMethodState(state)}});
    auto *shownLabel = w<QLabel>(qPrintable(label));
    // No brand translation is installed here, so the label shows the bare text key.
    // brandTextsCarryTheSupportNumber() checks a translated text.
    QCOMPARE(shownLabel->text(), text);
    QVERIFY(shownLabel->property("class").toStringList().contains(QStringLiteral("error")));
    // photoTAN and iTAN would be requested at once when active; in these states they must not be.
    QCOMPARE(requests->count(), 0);
    QVERIFY(!shown("spinnerFrame"));
}

void TestTwoFactorView::brandTextsCarryTheSupportNumber()
{
    QTranslator brand;
    QVERIFY(brand.load(QStringLiteral("velto_en"), QStringLiteral(":/trl")));
    QCoreApplication::installTranslator(&brand);
    // The view must fetch its texts while it is being built: the translator is removed again
    // before prepareTanForm() puts the text into the label. The early removal also keeps the brand
    // texts out of the other tests.
    view.reset(new VeltoTwoFactorView);
    QCoreApplication::removeTranslator(&brand);
    view->setTwoFactorMethods({{TwoFactorMethod::ITAN, TwoFactorMethodState::PERMANENTLY_LOCKED}});
    view->prepareTanForm(false);
    QCOMPARE(w<QLabel>("itanLabel")->text(),
             QStringLiteral("Your TAN list has been permanently locked for security reasons.<br />To unlock it, please "
                            "contact your customer support or call +00 000 0000 0000."));
}

void TestTwoFactorView::requestIsSentOnce()
{
    offer({{TwoFactorMethod::MTAN, Active}, {TwoFactorMethod::ITAN, Active}});
    auto *request = w<QPushButton>("requestTanButton");
    QTest::mouseClick(request, Qt::LeftButton);
    QVERIFY(!request->isEnabled());
    QVERIFY(shown("spinnerFrame"));
    QTest::mouseClick(request, Qt::LeftButton);
    combo()->setCurrentIndex(2); // iTAN asks for itself
    combo()->setCurrentIndex(1); // mobileTAN still pending
    // One request for mobileTAN and one for iTAN. The second click meets a disabled button, and
    // returning to row 1 finds its request still open, so neither adds a third.
    QCOMPARE(requests->count(), 2);
    QVERIFY(shown("spinnerFrame"));
}

// Confirm needs seven digits for photoTAN and six for mobileTAN and iTAN. Characters beyond the
// length and letters never reach the field: "12345678" leaves "1234567", and "12ab3456" leaves
// "123456".
void TestTwoFactorView::tanLengths_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("confirm");

    const int photo = int(TwoFactorMethod::PHOTOTAN), mtan = int(TwoFactorMethod::MTAN), itan = int(TwoFactorMethod::ITAN);
    QTest::newRow("photoTAN six") << photo << "123456" << "123456" << false;
    QTest::newRow("photoTAN seven") << photo << "1234567" << "1234567" << true;
    QTest::newRow("photoTAN eighth refused") << photo << "12345678" << "1234567" << true;
    QTest::newRow("mobileTAN six") << mtan << "123456" << "123456" << true;
    QTest::newRow("mobileTAN five") << mtan << "12345" << "12345" << false;
    QTest::newRow("iTAN letters refused") << itan << "12ab3456" << "123456" << true;
}

void TestTwoFactorView::tanLengths()
{
    QFETCH(int, method);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, confirm);

    offer({{TwoFactorMethod(method), Active}});
    // offer() has already requested photoTAN or iTAN; mobileTAN needs the button.
    if (TwoFactorMethod(method) == TwoFactorMethod::MTAN)
        QTest::mouseClick(w("requestTanButton"), Qt::LeftButton);
    if (TwoFactorMethod(method) == TwoFactorMethod::PHOTOTAN)
        view->setPhotoTan(pngBase64(8, 8));
    else if (TwoFactorMethod(method) == TwoFactorMethod::MTAN)
        view->setSmsReference(QStringLiteral("ref"));
    else
        view->setITan(QStringLiteral("12"));
    QVERIFY(shown("tanInputLine"));
    // Sent key by key, so a refused character drops out and the ones after it still arrive.
    QTest::keyClicks(w("tanInputLine"), typed);
    QCOMPARE(w<QLineEdit>("tanInputLine")->text(), kept);
    QCOMPARE(w("proceedButton")->isEnabled(), confirm);
}

void TestTwoFactorView::keys()
{
    QSignalSpy sent(view.get(), &VeltoTwoFactorView::sendTan);
    QSignalSpy aborted(view.get(), &VeltoTwoFactorView::loginAborted);
    offer({{TwoFactorMethod::MTAN, Active}});
    QTest::keyClick(view.get(), Qt::Key_Return); // Confirm is hidden until the TAN was sent
    QCOMPARE(sent.count(), 0);

    QTest::mouseClick(w("requestTanButton"), Qt::LeftButton);
    view->setSmsReference(QStringLiteral("ref"));
    QTest::keyClicks(w("tanInputLine"), QStringLiteral("12345"));
    QTest::keyClick(w("tanInputLine"), Qt::Key_Return); // disabled
    QCOMPARE(sent.count(), 0);
    QTest::keyClicks(w("tanInputLine"), QStringLiteral("6"));
    // Key_Enter is the keypad key and Key_Return the main one; both have to submit.
    QTest::keyClick(w("tanInputLine"), Qt::Key_Enter);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.first().at(0).toString(), QStringLiteral("123456"));
    // A sent TAN must not stay in the field.
    QCOMPARE(w<QLineEdit>("tanInputLine")->text(), QString());

    offer({{TwoFactorMethod::MTAN, Active}});
    QTest::keyClick(view.get(), Qt::Key_Escape);
    QCOMPARE(aborted.count(), 1);
    QCOMPARE(w<QLabel>("mtanLabel")->text(), QString());
}

// A challenge may arrive for a method that is not selected. It is kept without disturbing the
// shown page, and selecting its row later shows it without a new request.
void TestTwoFactorView::challengeForAnotherProcedure()
{
    offer({{TwoFactorMethod::MTAN, Active}, {TwoFactorMethod::ITAN, Active}});
    QCOMPARE(combo()->currentIndex(), 1);
    view->setITan(QStringLiteral("No. 12345"));
    QVERIFY(!shown("tanInputLine"));
    QVERIFY(shown("mtanFrame"));

    combo()->setCurrentIndex(2);
    QCOMPARE(requests->count(), 0); // already challenged
    QVERIFY(shown("itanFrame"));
    QVERIFY(shown("tanInputLine"));
    // Asks the view for its focus child instead of the application, so the window need not be
    // active.
    QCOMPARE(view->focusWidget(), w("tanInputLine"));
    // Only the last three characters of the challenge are shown: "No. 12345" becomes "345".
    QCOMPARE(w<QLabel>("itanLabel")->text(), QStringLiteral("Please enter the TAN with the number 345 in the form field:"));
}

void TestTwoFactorView::serviceTextsAreEscaped_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("iTan");
    QTest::addColumn<QString>("mtanText");
    QTest::addColumn<QString>("itanText");

    QTest::newRow("plain") << "+00 1" << "7" << "The TAN was sent to +00 1. Please enter the TAN in the form field:"
                           << "Please enter the TAN with the number 7 in the form field:";
    // The text is cut first and escaped second: "a<b>" gives "<b>", then "&lt;b&gt;". Escaping
    // first would leave only the tail "gt;" of an entity.
    QTest::newRow("tags") << "<img src=x>" << "a<b>"
                          << "The TAN was sent to &lt;img src=x&gt;. Please enter the TAN in the form field:"
                          << "Please enter the TAN with the number &lt;b&gt; in the form field:";
}

void TestTwoFactorView::serviceTextsAreEscaped()
{
    QFETCH(QString, number);
    QFETCH(QString, iTan);
    QFETCH(QString, mtanText);
    QFETCH(QString, itanText);

    view->setSmsNumber(number);
    // The number is put into the text when the reference arrives, so it has to be set before this
    // call.
    view->setSmsReference(QStringLiteral("ref"));
    view->setSmsNumber(QStringLiteral("changed later")); // does not change the shown text
    view->setITan(iTan);
    QCOMPARE(w<QLabel>("mtanLabel")->text(), mtanText);
    QCOMPARE(w<QLabel>("itanLabel")->text(), itanText);
}

void TestTwoFactorView::photoTan_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("log"); // empty: shown

    QTest::newRow("empty") << QString() << "Received empty photoTAN";
    QTest::newRow("garbage") << "bm90IGEgcGljdHVyZQ==" << "Unable to decode photoTAN";
    // Four characters past the limit, one whole Base64 group.
    QTest::newRow("text over 1 MiB") << QString(VeltoTwoFactorView::kMaxPhotoTanTextLength + 4, 'A')
                                     << "Unable to decode photoTAN";
    // This row and the next pin the limit from both sides: a width of exactly kMaxPhotoTanSide is
    // accepted, one pixel more is refused. The height of 2 leaves the width alone to decide.
    QTest::newRow("picture too wide") << pngBase64(VeltoTwoFactorView::kMaxPhotoTanSide + 1, 2)
                                      << "Unable to decode photoTAN";
    QTest::newRow("largest picture") << pngBase64(VeltoTwoFactorView::kMaxPhotoTanSide, 2) << QString();
    QTest::newRow("small PNG") << pngBase64(21, 21) << QString();
}

void TestTwoFactorView::photoTan()
{
    QFETCH(QString, data);
    QFETCH(QString, log);

    offer({{TwoFactorMethod::PHOTOTAN, Active}});
    // Capturing has to begin before setPhotoTan(), which logs the refusal while it runs.
    LogCapture capture;
    view->setPhotoTan(data);
    auto *label = w<QLabel>("phototanLabel");
    const bool refused = !log.isEmpty();
    QCOMPARE(label->property("class").toStringList().contains(QStringLiteral("error")), refused);
    QCOMPARE(w<QLabel>("phototanImage")->pixmap(Qt::ReturnByValue).isNull(), refused);
    QCOMPARE(shown("tanInputLine"), !refused);
    // The wait is over whether the picture could be shown or not.
    QVERIFY(!shown("spinnerFrame"));
    if (refused) {
        QCOMPARE(label->text(), QStringLiteral("Unable to display photoTAN"));
        QVERIFY(capture.contains(QtCriticalMsg, log));
        // Idle again: selecting it anew asks for a new picture.
        view->prepareTanForm(false);
        // One request came from offer(), the second from preparing the form anew. A refused
        // picture that still counted as pending would leave the count at 1.
        QCOMPARE(requests->count(), 2);
    } else {
        QVERIFY(label->text().startsWith(QStringLiteral("Please scan the graphic")));
    }
}

void TestTwoFactorView::wrongTanAsksAgain()
{
    offer({{TwoFactorMethod::PHOTOTAN, Active}, {TwoFactorMethod::MTAN, Active}});
    view->setPhotoTan(pngBase64(8, 8));
    QTest::keyClicks(w("tanInputLine"), QStringLiteral("1234567"));
    QTest::mouseClick(w("proceedButton"), Qt::LeftButton);
    // After the submission every procedure counts as active until told otherwise.
    view->prepareTanForm(true);
    QVERIFY(shown("errorFrame"));
    // offer() made the first request. Preparing the form after the wrong TAN makes the second,
    // since the old picture is used up.
    QCOMPARE(requests->count(), 2);
    QVERIFY(shown("spinnerFrame"));
    combo()->setCurrentIndex(1);
    // The error belongs to the failed attempt and goes as soon as another procedure is chosen.
    QVERIFY(!shown("errorFrame"));
}

// Covers both ways a request can start. iTAN is not a row of its own because the test needs it as
// the other method to switch to.
void TestTwoFactorView::failedRequestOffersTheMethodAgain_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("label");
    QTest::newRow("photoTAN, asked for by itself") << int(TwoFactorMethod::PHOTOTAN) << "phototanLabel";
    QTest::newRow("mobileTAN, asked for by the button") << int(TwoFactorMethod::MTAN) << "mtanLabel";
}

void TestTwoFactorView::failedRequestOffersTheMethodAgain()
{
    QFETCH(int, method);
    QFETCH(QString, label);
    const auto chosen = TwoFactorMethod(method);
    offer({{chosen, Active}, {TwoFactorMethod::ITAN, Active}});
    auto *request = w<QPushButton>("requestTanButton");
    if (chosen == TwoFactorMethod::MTAN)
        QTest::mouseClick(request, Qt::LeftButton);
    QCOMPARE(requests->count(), 1);
    QVERIFY(shown("spinnerFrame"));

    // A failure for a method nobody waits for changes nothing.
    view->showRequestFailure(TwoFactorMethod::ITAN);
    QVERIFY(shown("spinnerFrame"));

    view->showRequestFailure(chosen);
    QVERIFY(!shown("spinnerFrame"));
    auto *text = w<QLabel>(qPrintable(label));
    QCOMPARE(text->text(),
             QStringLiteral("The TAN could not be requested. Please try again or select another TAN procedure."));
    QVERIFY(text->property("class").toStringList().contains(QStringLiteral("error")));
    // After a failure photoTAN gets the button as well, which it does not have otherwise; it is
    // the way to ask again without leaving the method.
    QVERIFY(shown("requestTanButton"));
    QVERIFY(request->isEnabled());
    QVERIFY(!shown("proceedButton"));
    QVERIFY(shown("abortButton"));

    // Asking again sends the request once more; the failure text goes.
    QTest::mouseClick(request, Qt::LeftButton);
    QCOMPARE(requests->count(), 2);
    // The repeated request must name the same method as the failed one.
    QCOMPARE(int(requests->last().at(0).value<TwoFactorMethod>()), method);
    QVERIFY(shown("spinnerFrame"));
    QVERIFY(text->text().isEmpty());
    QVERIFY(!text->property("class").toStringList().contains(QStringLiteral("error")));

    // Or another method is chosen instead.
    view->showRequestFailure(chosen);
    // The failure of one method does not hold back another: iTAN is requested on selection as
    // usual.
    combo()->setCurrentIndex(2);
    QCOMPARE(int(requests->last().at(0).value<TwoFactorMethod>()), int(TwoFactorMethod::ITAN));
    view->setITan(QStringLiteral("42"));
    QVERIFY(shown("tanInputLine"));

    // A new attempt starts clean: no failure, the usual button rule.
    view->reset();
    offer({{chosen, Active}});
    // photoTAN is requested by itself again, so its button is hidden; only mobileTAN shows it.
    // Without the reset() above, the failure could carry over and keep the button visible.
    QCOMPARE(shown("requestTanButton"), chosen == TwoFactorMethod::MTAN);
}

CORVANE_GUI_TEST_MAIN(TestTwoFactorView)
#include "tst_twofactorview.moc"
