#pragma once

// How the galleries show a window: in the client's own look (a brand's whole
// style sheet, fonts, message-box icons and texts), and, with GALLERY_CHECK
// set in the environment, checked for text that does not fit its widget, so
// that every state a gallery renders is also a test of its layout.

#include "core/BrandingTranslator.h"
#include "core/ConfigurationManager.h"
#include "core/OrbelinStyle.h"
#include "core/ProxyStyle.h"
#include "core/VeltoStyle.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTest>
#include <QTextDocument>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace gallery {

enum class Look { Plain, Velto };

inline QString lookName(Look look)
{
    return look == Look::Velto ? QStringLiteral("velto") : QStringLiteral("plain");
}

inline bool germanInterface()
{
    return QLocale::system().uiLanguages().value(0).startsWith(QLatin1String("de"));
}

// The velto brand's own texts over the interface language's, while its look is on.
inline std::unique_ptr<QTranslator> &brandTexts()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// The client's look of a brand: "plain" is the common sheet in the orbelin
// colours, "velto" the velto brand's whole sheet with its icons and texts.
inline void applyLook(Look look)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (brandTexts()) {
        QCoreApplication::removeTranslator(brandTexts().get());
        brandTexts().reset();
    }
    if (look == Look::Velto) {
        VeltoStyle().apply(app);
        app->setStyle(new ProxyStyle);
        static ConfigurationManager config;
        if (config.getString(QStringLiteral("brand/appName")).isEmpty())
            config.load(QStringLiteral(":/config.json"));
        const QString language = germanInterface() ? QStringLiteral("de") : QStringLiteral("en");
        auto *inner = new QTranslator;
        if (inner->load(QStringLiteral("velto_") + language, QStringLiteral(":/trl"))) {
            brandTexts().reset(new BrandingTranslator(&config, language, inner));
            QCoreApplication::installTranslator(brandTexts().get());
        } else {
            delete inner;
        }
    } else {
        OrbelinStyle().apply(app);
        app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
}

inline bool checking()
{
    return qEnvironmentVariableIsSet("GALLERY_CHECK");
}

inline QStringList &findings()
{
    static QStringList list;
    return list;
}

inline QString widgetPath(const QWidget *widget)
{
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        parts.prepend(QStringLiteral("%1#%2").arg(QLatin1String(w->metaObject()->className()), w->objectName()));
        if (w->isWindow())
            break;
    }
    return parts.join(QLatin1Char('/'));
}

// The first ancestor that hides part of a widget, up to the window or to the
// viewport of a scroll area (whose content is meant to scroll); null when
// the widget is whole.
inline const QWidget *cuttingAncestor(const QWidget *widget)
{
    for (const QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p)
            break;
        if (!QRect(widget->mapFrom(p, QPoint(0, 0)), p->size()).contains(widget->rect()))
            return p;
        if (p->isWindow())
            break;
    }
    return nullptr;
}

// Where a widget's text or face is drawn, in the widget's own coordinates:
// a plain label's text where its alignment puts it, a button whole.
inline QRect drawnRect(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->wordWrap() || Qt::mightBeRichText(label->text()) || label->text().isEmpty())
            return QRect();
        const QSize text(label->fontMetrics().horizontalAdvance(label->text()), label->fontMetrics().height());
        const int indent = label->indent() > 0 ? label->indent() : 0;
        return QStyle::alignedRect(label->layoutDirection(), QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                   text, label->contentsRect().adjusted(indent, 0, -indent, 0));
    }
    return widget->rect();
}

// The first framed ancestor whose frame a text or button touches: less than
// 2 px between them, as in a caption on the border of its box.
inline const QWidget *touchedFrame(const QWidget *widget)
{
    const QRect drawn = drawnRect(widget);
    if (drawn.isEmpty())
        return nullptr;
    for (const QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
        const auto *frame = qobject_cast<const QFrame *>(p);
        if (frame && frame->frameWidth() > 0 && !qobject_cast<const QAbstractScrollArea *>(p)) {
            // The line itself is a pixel wide; a style sheet counts its padding into the frame's width.
            const QRect inside = frame->rect().adjusted(3, 3, -3, -3);
            const QRect mapped(widget->mapTo(p, drawn.topLeft()), drawn.size());
            if (mapped.intersects(inside) && (mapped.left() < inside.left() || mapped.right() > inside.right()))
                return p;
        }
        if (p->isWindow())
            break;
    }
    return nullptr;
}

inline QString plainText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Text cut by its own widget, by an ancestor, or elided; a scroll bar on an
// empty table; a view that has to be scrolled sideways.
inline QStringList cutTexts(QWidget *root)
{
    QStringList found;
    const auto note = [&found](const QWidget *w, const QString &text, const QString &what) {
        found << QStringLiteral("%1 \"%2\": %3").arg(widgetPath(w), plainText(text).simplified().left(60), what);
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : qAsConst(widgets)) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0)
            continue;
        // A picture button is its face: nothing of a margin around it shows.
        const auto *pictureButton = qobject_cast<QPushButton *>(w);
        if (pictureButton && pictureButton->text().isEmpty() && !pictureButton->icon().isNull()) {
            if (const QWidget *p = touchedFrame(w))
                note(w, static_cast<QAbstractButton *>(w)->text(),
                     QStringLiteral("touches the frame of %1#%2").arg(QLatin1String(p->metaObject()->className()), p->objectName()));
        }
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = label->text();
            if (text.isEmpty())
                continue;
            if (plainText(text).contains(QChar(0x2026)))
                note(label, text, QStringLiteral("elided"));
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (needed > label->height())
                    note(label, text, QStringLiteral("needs %1 px height, has %2").arg(needed).arg(label->height()));
            } else if (label->minimumSizeHint().width() > label->width()) {
                note(label, text,
                     QStringLiteral("needs %1 px width, has %2").arg(label->minimumSizeHint().width()).arg(label->width()));
            }
            if (const QWidget *p = cuttingAncestor(label))
                note(label, text, QStringLiteral("cut by %1#%2").arg(QLatin1String(p->metaObject()->className()), p->objectName()));
            else if (const QWidget *p = touchedFrame(label))
                note(label, text, QStringLiteral("touches the frame of %1#%2").arg(QLatin1String(p->metaObject()->className()), p->objectName()));
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            const QString text = button->text();
            if (text.isEmpty() || !(qobject_cast<QPushButton *>(w) || qobject_cast<QCheckBox *>(w)
                                    || qobject_cast<QRadioButton *>(w)))
                continue;
            if (button->sizeHint().width() > button->width())
                note(button, text,
                     QStringLiteral("needs %1 px width, has %2").arg(button->sizeHint().width()).arg(button->width()));
            if (const QWidget *p = cuttingAncestor(button))
                note(button, text, QStringLiteral("cut by %1#%2").arg(QLatin1String(p->metaObject()->className()), p->objectName()));
        }
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // A field's name in its placeholder is read whole, or not at all.
            if (edit->text().isEmpty() && !edit->placeholderText().isEmpty()) {
                QStyleOptionFrame option;
                option.initFrom(edit);
                option.rect = edit->rect();
                option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
                const QMargins margins = edit->textMargins();
                const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width()
                    - margins.left() - margins.right() - 4;
                const int needed = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
                if (needed > room)
                    note(edit, edit->placeholderText(), QStringLiteral("placeholder needs %1 px, has %2").arg(needed).arg(room));
            }
        }
        if (auto *header = qobject_cast<QHeaderView *>(w)) {
            // A section's title whole where the style draws it, also bold as a selection shows it.
            const auto *view = qobject_cast<const QAbstractItemView *>(header->parentWidget());
            const bool bold = header->highlightSections() && view && view->selectionMode() != QAbstractItemView::NoSelection;
            QFont font = header->font();
            font.setBold(bold);
            for (int section = 0; header->model() && section < header->count(); ++section) {
                if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
                    continue;
                QStyleOptionHeader option;
                option.initFrom(header);
                option.orientation = header->orientation();
                option.section = section;
                option.text = header->model()->headerData(section, header->orientation()).toString();
                option.textAlignment = header->defaultAlignment();
                option.rect = QRect(0, 0, header->sectionSize(section), header->height());
                if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
                    option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                               : QStyleOptionHeader::SortUp;
                const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
                const int needed = QFontMetrics(font).horizontalAdvance(option.text);
                if (needed > room)
                    note(header, option.text, QStringLiteral("title needs %1 px, has %2").arg(needed).arg(room));
            }
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            const bool empty = !view->model() || view->model()->rowCount(view->rootIndex()) == 0;
            if (empty && (view->horizontalScrollBar()->isVisibleTo(root) || view->verticalScrollBar()->isVisibleTo(root)))
                note(view, QString(), QStringLiteral("scroll bar on an empty view"));
            // Also when the view's own bar is off and another bar follows it.
            else if (empty && view->horizontalScrollBar()->maximum() > 0)
                note(view, QString(), QStringLiteral("an empty view scrolls sideways"));
        }
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            if (area->horizontalScrollBar()->isVisibleTo(root) && area->horizontalScrollBar()->maximum() > 0
                && area->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
                note(area, QString(), QStringLiteral("scrolls sideways"));
        }
    }
    return found;
}

inline bool animating(const QWidget *window)
{
    const auto animations = window->findChildren<QAbstractAnimation *>();
    for (const QAbstractAnimation *animation : animations)
        if (animation->state() == QAbstractAnimation::Running && animation->loopCount() >= 0)
            return true;
    return false;
}

// Gives a window the size it is shown at; the check reports a window that
// had to grow beyond it to hold its content.
inline void place(QWidget *window, const QSize &size)
{
    window->setProperty("galleryPlacedSize", size);
    window->resize(size);
}

// Brings the state on screen as the user sees it: the window mapped and
// focused by the window manager, no animation half-way (a text moving or
// changing its size), the layouts settled.
inline void settle(QWidget *shown)
{
    QWidget *window = shown->window();
    if (!window->isVisible())
        window->show();
    if (!QTest::qWaitForWindowExposed(window, 30000))
        findings() << QStringLiteral("%1: the window was never shown").arg(widgetPath(window));
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet)
        QTest::qWaitForWindowActive(window, 10000);
    QTest::qWaitFor([window] { return !animating(window); }, 30000);
    // Nested layouts settle over several passes of posted layout requests.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
}

// Records what the shown state cuts, under the picture's name.
inline void check(QWidget *shown, const QString &name)
{
    settle(shown);
    if (!checking())
        return;
    const QSize placed = shown->window()->property("galleryPlacedSize").toSize();
    if (placed.isValid() && shown->window()->size() != placed)
        findings() << QStringLiteral("%1: %2 grew from %3 x %4 to %5 x %6")
                          .arg(name, widgetPath(shown->window()))
                          .arg(placed.width())
                          .arg(placed.height())
                          .arg(shown->window()->width())
                          .arg(shown->window()->height());
    for (const QString &finding : cutTexts(shown))
        findings() << QStringLiteral("%1: %2").arg(name, finding);
}

// The gallery's exit code: 1 when a checked state cut any text.
inline int finish()
{
    for (const QString &finding : qAsConst(findings()))
        std::fprintf(stderr, "cut: %s\n", qUtf8Printable(finding));
    return findings().isEmpty() ? 0 : 1;
}

} // namespace gallery
