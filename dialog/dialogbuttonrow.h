#pragma once

class QHBoxLayout;
class QLayout;
class QObject;
class QPushButton;

namespace TVRE {

// Appends the standard Help / stretch / OK / Cancel row to parentLayout and returns it, so that
// the caller can add buttons right of Cancel. The buttons drive receiver's help(), accept() and
// reject() slots; a missing slot only warns. extraButtons is null or ends with a null entry;
// its buttons follow Cancel, unconnected. A spacing of 0 selects 8 pixels.
QHBoxLayout *buildButtonRow(QObject *receiver, QLayout *parentLayout, QPushButton **extraButtons,
                            int spacing);

} // namespace TVRE
