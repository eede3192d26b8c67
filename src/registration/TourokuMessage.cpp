// Message channels in the image.

#include "registration/TourokuClass.h"

#include "registration/ImageDb.h"

using namespace registration;
using namespace registration::detail;

void TourokuClass::Message2File(ImageBytes &image, const PackValues &)
{
    (void)image;
}

void TourokuClass::File2Message(const ImageBytes &image)
{
    (void)image;
}

