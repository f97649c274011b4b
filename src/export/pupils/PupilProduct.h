#pragma once

#include <QString>

// The two education products whose pupil files the program writes, and everything in which their exports, previews
// and set-up windows differ. Everything else is the same for both.
namespace exportpupils {

enum class Product { Tapwright, Lexidrill };

struct ProductProfile
{
    Product product;
    QString name;        // "Tapwright", "Lexidrill"
    int passwordLine;    // the template line (from 1) that carries the password
    QString extension;   // appended to the pupil name to make the file name ("" for none)
    QString typeCode;    // the pupil file's Mac type code
    QString creatorCode; // and its creator code

    // The product's settings in Module1 (PupilSettings.h): class folders from the imported groups, the fixed class
    // name, the pupil chooses the password, the password enciphered.
    bool* useASIP;
    QString* group;
    bool* pupilChoose;
    bool* encrypt;

    // The folder dialog of the export.
    QString folderPrompt;
    QString folderTitle;

    // The set-up window: title, height in pixels, the name of its "Encrypt Password" box and its version note.
    QString setupTitle;
    int setupHeight;
    QString encryptBoxName;
    QString setupNote;
};

const ProductProfile& profile(Product product);

// The worker's progress text: "Exporting 25 Pupils for Tapwright". The count is the number of table rows,
// whatever the repeat count.
QString progressText(const ProductProfile& product, int rows);

} // namespace exportpupils
