#include <QApplication>

#include "ZELcalculationform.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    MonotonicClock clock;
    ClockSeededRandom random;
    ZELcalculationform form(clock, random);
    form.Form_Load();
    form.show();
    return app.exec();
}
