#pragma once

#include "ui_LegalDialog.h"

#include <QDialog>

// The legal and licence notices, formatted from the built-in notice texts.
class LegalDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LegalDialog(QWidget *parent = nullptr);
    ~LegalDialog() override;

    // Formats one notice text and makes it the whole content of the text view:
    // "##--" a rule of 80 dashes, "##* " a heading flush left, anything else
    // body text indented by three blanks. 0.
    int setLegalText(const char *text);
    // The first `c` in `text`: 0 with `found` on it, VRD_ERR_NOT_FOUND with
    // `found` null. `limit` is written to the debug output only; the whole
    // text is searched.
    static int kvx_strnchr(const char *text, char c, int limit, const char **found);

private:
    Ui::LegalDialog ui;
};
