// Annual calendar, holidays and day patterns in the image.

#include "registration/TourokuClass.h"

#include "registration/ImageDb.h"

using namespace registration;
using namespace registration::detail;

void TourokuClass::Year2File(ImageBytes &image)
{
    (void)image;
}

void TourokuClass::File2Year(const ImageBytes &image)
{
    (void)image;
}

void TourokuClass::DayStep2File(ImageBytes &image)
{
    (void)image;
}

void TourokuClass::File2DayStep(const ImageBytes &image)
{
    (void)image;
}

void TourokuClass::Syukujitu2File(ImageBytes &image)
{
    (void)image;
}

void TourokuClass::File2Syukujitu(const ImageBytes &image)
{
    (void)image;
}

void TourokuClass::DayPattern2File(ImageBytes &image)
{
    (void)image;
}

void TourokuClass::File2DayPattern(const ImageBytes &image)
{
    (void)image;
}

