#pragma once

#include <QElapsedTimer>
#include <QFrame>

// A square to click in: every press names its click kind (single, double, or triple when a
// press follows a double click within the double-click time), its modifier bits and button as
// the tool's codes; a button the tool has no code for is named too, with the code 0.
class ClickPad : public QFrame
{
    Q_OBJECT

public:
    explicit ClickPad(QWidget *parent = nullptr);

    QSize sizeHint() const override;

signals:
    void clicked(quint8 click, quint8 modifiers, quint8 button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QElapsedTimer sinceDouble;
    Qt::MouseButton doubleButton = Qt::NoButton;
};
