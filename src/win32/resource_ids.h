#pragma once

// The identifiers of the pictures in the program's resources. They are
// macros because the resource compiler reads this file too.

#define IconId 1
#define ExitPictureId 2
#define ExitPicture2xId 3
