#pragma once

// Answers the message boxes a test provokes, in order, and records what they
// said; boxes run their own event loop, so they are answered from a timer.

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class MessageBoxScript : public QObject
{
public:
    explicit MessageBoxScript(QList<QMessageBox::StandardButton> answers = {})
        : m_answers(std::move(answers))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &MessageBoxScript::poll);
        m_timer.start();
    }

    void add(QMessageBox::StandardButton answer) { m_answers << answer; }

    QStringList titles;
    QStringList texts;
    QList<Qt::TextFormat> formats;
    // Boxes seen with no scripted answer left (closed with Escape).
    int unexpected = 0;

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_last)
            return;
        m_last = box;
        titles << box->windowTitle();
        texts << box->text();
        formats << box->textFormat();
        if (m_answers.isEmpty()) {
            ++unexpected;
            box->reject();
            return;
        }
        const QMessageBox::StandardButton answer = m_answers.takeFirst();
        if (QAbstractButton *button = box->button(answer))
            button->click();
        else
            box->reject();
    }

    QList<QMessageBox::StandardButton> m_answers;
    QPointer<QMessageBox> m_last;
    QTimer m_timer;
};
