#include <QDir>
