#pragma once

#include <QLocale>

class QCoreApplication;

// Loads Qt's own catalogue for `locale`, so that the pieces Qt draws by itself speak the
// user's language: under a Japanese locale an entry box's context menu reads "元に戻す(&U)",
// "コピー(&C)", "貼り付け(&P)"... The program's own texts are fixed and are not marked for
// translation, so they stay exactly as they are in every locale.
//
// The translator is owned by `app` and stays installed for its lifetime. Returns whether a
// catalogue was found and installed; without one Qt's built-in English texts stay, which is
// not an error.
bool installQtTranslations(QCoreApplication &app, const QLocale &locale = QLocale::system());
