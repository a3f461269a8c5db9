/*
 * Turns plain notice text into the lines shown in the dialog. The constructor passes notices to
 * setLegalText, which cuts the text at line feeds with kvx_strnchr and formats each line by its
 * leading mark.
 */
#include "LegalDialog.h"

#include "EVrdRet.h"
#include "LegalNoticeText.h"

#include <cstring>

namespace {
constexpr int kRuleWidth = 80;
constexpr int kLineSearchLimit = 256;
} // namespace

LegalDialog::LegalDialog(QWidget *parent) : QDialog(parent)
{
    ui.setupUi(this);
    // The array ends with a null pointer, which stops the loop.
    for (const char *const *notice = LegalNoticeTexts(); *notice; ++notice)
        setLegalText(*notice);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

LegalDialog::~LegalDialog() = default;

// The limit does not bound the search: the whole remaining text is searched.
// Called once per line of the notice, so it writes no debug line of its own.
int LegalDialog::kvx_strnchr(const char *text, char c, int /*limit*/, const char **found)
{
    const char *position = text ? std::strchr(text, c) : nullptr;
    *found = position;
    return position ? 0 : VRD_ERR_NOT_FOUND;
}

int LegalDialog::setLegalText(const char *text)
{
    const QString rule(kRuleWidth, QLatin1Char('-'));
    QString result;
    // A null text counts as empty and gives one line of three spaces.
    const char *current = text ? text : "";
    for (;;) {
        const char *lineFeed = nullptr;
        const bool more = kvx_strnchr(current, '\n', kLineSearchLimit, &lineFeed) == 0;
        const int length = more ? int(lineFeed - current) : int(std::strlen(current));
        // The length is passed because the line ends at a line feed, not at a terminator. "##*
        // Title\nbody" becomes "Title" and "   body".
        const QString line = QString::fromLatin1(current, length);
        if (line.startsWith(QLatin1String("##--")))
            result += rule;
        else if (line.startsWith(QLatin1String("##* ")))
            result += line.mid(4);
        else
            result += QLatin1String("   ") + line;
        result += QLatin1Char('\n');
        if (!more)
            break;
        current = lineFeed + 1;
    }
    ui.plainTextEdit->setPlainText(result);
    return 0;
}
