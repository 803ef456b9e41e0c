#pragma once

#include "bindings.h"

#include <QStringList>

#include <functional>

class QComboBox;
class QDialog;
class QWidget;

// Runs steps on the modal dialog that opens next, from inside its nested event loop once it is
// active, as a user at the dialog would. A dialog the steps leave open is rejected and the test
// fails, so that a broken step cannot leave exec() waiting.
void whenModalOpens(std::function<void(QDialog *)> steps);

// The list of the settings dialog for one button group (0 Left, 1 Right, 2 Middle), modifier
// bits and click kind, found where the user sees it: the group's grid, row m + 2, column click.
QComboBox *actionList(QWidget *dialog, int group, int modifiers, int click);

// Every list that is not on "-", as "Left click m1: Extend Selection", in the order group,
// modifiers, single before double click.
QStringList chosenEntries(QWidget *dialog);
