#pragma once

#include <QByteArrayView>

namespace shell {

// The top screen's pictures, drawn when the program was built (artwork::packPictures); empty when
// the build found no Japanese face to draw them with.
QByteArrayView startPictures();

} // namespace shell
