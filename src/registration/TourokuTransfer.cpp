// Selection, tree, direct, hold, answer-only destinations and the destination list in the image.

#include "registration/TourokuClass.h"

#include "registration/ImageDb.h"

using namespace registration;
using namespace registration::detail;

void TourokuClass::Sentaku2File(ImageBytes &image, PackValues &)
{
    (void)image;
}

void TourokuClass::File2Sentaku(const ImageBytes &image)
{
    (void)image;
}

void TourokuClass::Tree2File(ImageBytes &image, PackValues &)
{
    (void)image;
}

void TourokuClass::File2Tree(const ImageBytes &image)
{
    (void)image;
}

void TourokuClass::Direct2File(ImageBytes &image, int)
{
    (void)image;
}

void TourokuClass::File2Direct(const ImageBytes &image)
{
    (void)image;
}

void TourokuClass::CS2File(ImageBytes &image)
{
    (void)image;
}

void TourokuClass::File2CS(const ImageBytes &image)
{
    (void)image;
}

void TourokuClass::Outou2File(ImageBytes &image)
{
    (void)image;
}

void TourokuClass::File2Outou(const ImageBytes &image)
{
    (void)image;
}

void TourokuClass::TransList2File(ImageBytes &image, PackValues &)
{
    (void)image;
}

void TourokuClass::File2TransList(const ImageBytes &image)
{
    (void)image;
}

