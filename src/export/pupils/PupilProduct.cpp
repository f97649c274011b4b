/*
 * Holds one constant record for each product, built on first use and handed out by reference. The
 * settings in it are pointers to Module1's variables, so whoever follows them gets the value of
 * that moment, though the record itself never changes.
 */
#include "export/pupils/PupilProduct.h"

#include "accounts/Module1.h"
#include "export/pupils/PupilSettings.h"

namespace exportpupils {

const ProductProfile& profile(Product product)
{
    // The values are matched to the fields by position, and swapping two neighbours of the same
    // type would still compile. The 3 must agree with the placeholder's line in
    // tapwrightTemplate().
    static const ProductProfile tapwright{
        Product::Tapwright,
        QStringLiteral("Tapwright"),
        3,
        QStringLiteral(".twp"),
        QStringLiteral("Ppil"),
        QStringLiteral("Tpwr"),
        &Module1::TWUseASIP,
        &Module1::TWGroup,
        &Module1::TWPupilChoose,
        &Module1::TWEncrypt,
        QStringLiteral("Please select the Pupils folder for Tapwright"),
        QStringLiteral("Tapwright Pupil Export"),
        QStringLiteral("Tapwright Pupils Setup"),
        196,
        QStringLiteral("EncryptCheckbox"),
        QStringLiteral("For Tapwright version 4.1.1 or greater"),
    };
    static const ProductProfile lexidrill{
        Product::Lexidrill,
        QStringLiteral("Lexidrill"),
        5,
        QString(),
        QStringLiteral("Ppil"),
        QStringLiteral("LDpl"),
        &Module1::LDUseASIP,
        &Module1::LDGroup,
        &Module1::LDPupilChoose,
        &Module1::LDEncrypt,
        QStringLiteral("Please select the Pupils folder for Lexidrill"),
        QStringLiteral("Lexidrill Pupil Export"),
        QStringLiteral("Lexidrill Pupils Setup"),
        192,
        QStringLiteral("EncryptCheckbox1"),
        QStringLiteral("For Lexidrill version 5.1 or greater"),
    };
    return product == Product::Tapwright ? tapwright : lexidrill;
}

QString progressText(const ProductProfile& product, int rows)
{
    // arg() fills the lowest-numbered marker left, so the row count must come before the name.
    return QStringLiteral("Exporting %1 Pupils for %2").arg(rows).arg(product.name);
}

} // namespace exportpupils
