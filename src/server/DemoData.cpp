/*
 * Fills a timetable database with a fictional Russian university, reproducibly from a seed. load()
 * makes a Generator whose run() writes, in one transaction, the calendar and lookups, faculties,
 * disciplines, study plans, groups, teachers, buildings and then each term's lessons. Each step
 * keeps what it wrote in the Generator's vectors for later steps, so run()'s order must hold. Rows
 * go out through RowWriter, which batches multi-row INSERTs and sends a parent table's rows first.
 * Lessons are placed greedily, slot by slot, against per-term occupancy bitmasks of groups,
 * teachers and rooms; a non-positive lesson count gives the small demo.
 */
#include "DemoData.h"

#include "Schema.h"

#include "Sql.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace tt::demo {

namespace {

// ---------------------------------------------------------------------------
// Russian texts of the fictional university
// ---------------------------------------------------------------------------

struct KafedraText {
    const char* fullName;
    const char* shortName;
};

struct SpecialityText {
    const char* code;
    const char* name;
    const char* shortName;  // also the stem of the group names, so unique over all faculties
    int years;              // length of study
};

struct SubjectText {
    const char* name;
    int kafedra;  // index in the faculty's kafedras
};

struct FacultyText {
    const char* shortName;
    const char* fullName;
    const char* direction;
    bool technical;  // takes higher mathematics and physics in the first year
    KafedraText kafedras[3];
    SpecialityText specialities[3];
    SubjectText subjects[10];  // in the order they come in the course of study
};

// The small demo uses the first four faculties, so they are the ones hosting the departments
// every faculty needs (see kGeneralKafedras).
const FacultyText kFaculties[] = {
    {"ФИТ",
     "Факультет информационных технологий",
     "Информатика и вычислительная техника",
     true,
     {{"Кафедра программного обеспечения", "ПО"},
      {"Кафедра вычислительной техники", "ВТ"},
      {"Кафедра информационной безопасности", "ИБ"}},
     {{"09.03.01", "Информатика и вычислительная техника", "ИВТ", 4},
      {"10.05.03", "Информационная безопасность автоматизированных систем", "ИБАС", 5},
      {"09.03.04", "Программная инженерия", "ПИН", 4}},
     {{"Основы программирования", 0},
      {"Дискретная математика", 1},
      {"Основы информационной безопасности", 2},
      {"Алгоритмы и структуры данных", 0},
      {"Архитектура вычислительных систем", 1},
      {"Операционные системы", 1},
      {"Базы данных", 0},
      {"Компьютерные сети", 2},
      {"Криптографические методы защиты информации", 2},
      {"Технологии разработки программного обеспечения", 0}}},
    {"ЭФ",
     "Экономический факультет",
     "Экономика и управление",
     false,
     {{"Кафедра экономической теории", "ЭТ"},
      {"Кафедра финансов и кредита", "ФиК"},
      {"Кафедра бухгалтерского учета и аудита", "БУиА"}},
     {{"38.03.01", "Экономика", "ЭК", 4},
      {"38.03.02", "Менеджмент", "МН", 4},
      {"38.05.01", "Экономическая безопасность", "ЭБ", 5}},
     {{"Экономическая теория", 0},
      {"Микроэкономика", 0},
      {"Макроэкономика", 0},
      {"Статистика", 1},
      {"Бухгалтерский учет", 2},
      {"Финансы", 1},
      {"Деньги, кредит, банки", 1},
      {"Эконометрика", 0},
      {"Аудит", 2},
      {"Налоги и налогообложение", 1}}},
    {"ФМТ",
     "Факультет машиностроения и транспорта",
     "Техника и технологии машиностроения и транспорта",
     true,
     {{"Кафедра технологии машиностроения", "ТМ"},
      {"Кафедра механики и инженерной графики", "МИГ"},
      {"Кафедра транспортных систем", "ТС"}},
     {{"15.03.01", "Машиностроение", "МС", 4},
      {"23.03.01", "Технология транспортных процессов", "ТТП", 4},
      {"23.05.01", "Наземные транспортно-технологические средства", "НТС", 5}},
     {{"Инженерная графика", 1},
      {"Теоретическая механика", 1},
      {"Материаловедение", 0},
      {"Сопротивление материалов", 1},
      {"Теория машин и механизмов", 1},
      {"Метрология и стандартизация", 0},
      {"Детали машин", 0},
      {"Технология машиностроения", 0},
      {"Транспортная логистика", 2},
      {"Организация перевозок", 2}}},
    {"ГФ",
     "Гуманитарный факультет",
     "Гуманитарные науки",
     false,
     {{"Кафедра русского языка и литературы", "РЯЛ"},
      {"Кафедра психологии", "ПС"},
      {"Кафедра социологии и политологии", "СиП"}},
     {{"45.03.01", "Филология", "ФЛ", 4}, {"37.03.01", "Психология", "ПСХ", 4}, {"39.03.01", "Социология", "СЦЛ", 4}},
     {{"Введение в языкознание", 0},
      {"Современный русский язык", 0},
      {"Общая психология", 1},
      {"История русской литературы", 0},
      {"Основы социологии", 2},
      {"Социальная психология", 1},
      {"Методы социологических исследований", 2},
      {"Возрастная психология", 1},
      {"Стилистика", 0},
      {"Политология", 2}}},
    {"ЭЭФ",
     "Электроэнергетический факультет",
     "Электро- и теплоэнергетика",
     true,
     {{"Кафедра теоретических основ электротехники", "ТОЭ"},
      {"Кафедра электроснабжения", "ЭС"},
      {"Кафедра теплоэнергетики", "ТЭ"}},
     {{"13.03.02", "Электроэнергетика и электротехника", "ЭЭ", 4},
      {"13.03.01", "Теплоэнергетика и теплотехника", "ТЭТ", 4},
      {"11.03.04", "Электроника и наноэлектроника", "ЭН", 4}},
     {{"Электротехническое материаловедение", 0},
      {"Теоретические основы электротехники", 0},
      {"Техническая термодинамика", 2},
      {"Электрические измерения", 0},
      {"Электрические машины", 1},
      {"Тепломассообмен", 2},
      {"Промышленная электроника", 0},
      {"Электроснабжение", 1},
      {"Котельные установки", 2},
      {"Релейная защита и автоматика", 1}}},
    {"СФ",
     "Строительный факультет",
     "Строительство и архитектура",
     true,
     {{"Кафедра строительных конструкций", "СК"},
      {"Кафедра архитектуры", "АРХ"},
      {"Кафедра геодезии и кадастра", "ГиК"}},
     {{"08.03.01", "Строительство", "СТР", 4},
      {"07.03.01", "Архитектура", "АР", 5},
      {"21.03.02", "Землеустройство и кадастры", "ЗК", 4}},
     {{"Начертательная геометрия", 1},
      {"Строительные материалы", 0},
      {"Инженерная геодезия", 2},
      {"Строительная механика", 0},
      {"История архитектуры", 1},
      {"Механика грунтов", 2},
      {"Железобетонные конструкции", 0},
      {"Архитектурное проектирование", 1},
      {"Кадастр недвижимости", 2},
      {"Основания и фундаменты", 0}}},
    {"ХТФ",
     "Химико-технологический факультет",
     "Химические технологии",
     true,
     {{"Кафедра общей и неорганической химии", "ОНХ"},
      {"Кафедра органической химии", "ОХ"},
      {"Кафедра химической технологии", "ХТ"}},
     {{"18.03.01", "Химическая технология", "ХТ", 4},
      {"19.03.01", "Биотехнология", "БТ", 4},
      {"20.03.01", "Техносферная безопасность", "ТБ", 4}},
     {{"Общая и неорганическая химия", 0},
      {"Аналитическая химия", 0},
      {"Органическая химия", 1},
      {"Физическая химия", 0},
      {"Биохимия", 1},
      {"Коллоидная химия", 0},
      {"Процессы и аппараты химической технологии", 2},
      {"Микробиология", 1},
      {"Промышленная экология", 2},
      {"Общая химическая технология", 2}}},
    {"ЮФ",
     "Юридический факультет",
     "Юриспруденция",
     false,
     {{"Кафедра теории и истории государства и права", "ТИГП"},
      {"Кафедра гражданского права и процесса", "ГПП"},
      {"Кафедра уголовного права и криминалистики", "УПК"}},
     {{"40.03.01", "Юриспруденция", "ЮР", 4},
      {"40.05.01", "Правовое обеспечение национальной безопасности", "ПОНБ", 5},
      {"40.05.04", "Судебная и прокурорская деятельность", "СПД", 5}},
     {{"Теория государства и права", 0},
      {"Римское право", 0},
      {"Конституционное право", 0},
      {"Гражданское право", 1},
      {"Уголовное право", 2},
      {"Административное право", 0},
      {"Гражданский процесс", 1},
      {"Уголовный процесс", 2},
      {"Трудовое право", 1},
      {"Криминалистика", 2}}},
    {"ФМФ",
     "Физико-математический факультет",
     "Математика и естественные науки",
     true,
     {{"Кафедра математического анализа", "МА"},
      {"Кафедра прикладной математики", "ПМ"},
      {"Кафедра теоретической физики", "ТФ"}},
     {{"01.03.02", "Прикладная математика и информатика", "ПМИ", 4},
      {"01.03.01", "Математика", "МТ", 4},
      {"03.03.02", "Физика", "ФЗ", 4}},
     {{"Математический анализ", 0},
      {"Алгебра и геометрия", 0},
      {"Дифференциальные уравнения", 0},
      {"Теория вероятностей", 1},
      {"Численные методы", 1},
      {"Аналитическая механика", 2},
      {"Методы оптимизации", 1},
      {"Функциональный анализ", 0},
      {"Квантовая механика", 2},
      {"Электродинамика", 2}}},
    {"ФИЯ",
     "Факультет иностранных языков",
     "Лингвистика и зарубежное регионоведение",
     false,
     {{"Кафедра английской филологии", "АФ"},
      {"Кафедра романо-германских языков", "РГЯ"},
      {"Кафедра теории и практики перевода", "ТПП"}},
     {{"45.03.02", "Лингвистика", "ЛН", 4},
      {"45.05.01", "Перевод и переводоведение", "ПП", 5},
      {"41.03.01", "Зарубежное регионоведение", "ЗР", 4}},
     {{"Практическая фонетика", 0},
      {"Практический курс английского языка", 0},
      {"Введение в теорию языка", 1},
      {"Второй иностранный язык", 1},
      {"Лексикология", 0},
      {"Теоретическая грамматика", 0},
      {"Страноведение", 1},
      {"Теория перевода", 2},
      {"Практикум по переводу", 2},
      {"Межкультурная коммуникация", 1}}},
    {"АТФ",
     "Агротехнологический факультет",
     "Сельское хозяйство",
     true,
     {{"Кафедра агрономии и селекции", "АиС"},
      {"Кафедра почвоведения и агрохимии", "ПиА"},
      {"Кафедра сельскохозяйственных машин", "СХМ"}},
     {{"35.03.04", "Агрономия", "АГР", 4}, {"35.03.06", "Агроинженерия", "АИ", 4}, {"36.03.02", "Зоотехния", "ЗТ", 4}},
     {{"Ботаника", 0},
      {"Зоология", 0},
      {"Почвоведение", 1},
      {"Генетика и селекция", 0},
      {"Агрохимия", 1},
      {"Земледелие", 1},
      {"Растениеводство", 0},
      {"Тракторы и автомобили", 2},
      {"Сельскохозяйственные машины", 2},
      {"Кормопроизводство", 0}}},
    {"ФФК",
     "Факультет физической культуры и спорта",
     "Физическая культура и спорт",
     false,
     {{"Кафедра теории и методики физической культуры", "ТМФК"},
      {"Кафедра спортивных дисциплин", "СД"},
      {"Кафедра адаптивной физической культуры", "АФК"}},
     {{"49.03.01", "Физическая культура", "ФК", 4},
      {"49.03.02", "Адаптивная физическая культура", "АФКС", 4},
      {"49.03.04", "Спорт", "СП", 4}},
     {{"Анатомия человека", 0},
      {"Гимнастика", 1},
      {"Легкая атлетика", 1},
      {"Физиология человека", 0},
      {"Теория и методика физической культуры", 0},
      {"Плавание", 1},
      {"Биомеханика двигательной деятельности", 0},
      {"Спортивные игры", 1},
      {"Спортивная медицина", 2},
      {"Лечебная физическая культура", 2}}},
    {"ПФ",
     "Педагогический факультет",
     "Образование и педагогические науки",
     false,
     {{"Кафедра педагогики", "ПД"},
      {"Кафедра начального и дошкольного образования", "НДО"},
      {"Кафедра специальной педагогики", "СПП"}},
     {{"44.03.01", "Педагогическое образование", "ПО", 4},
      {"44.03.02", "Психолого-педагогическое образование", "ППО", 4},
      {"44.03.03", "Специальное (дефектологическое) образование", "СДО", 4}},
     {{"Введение в педагогическую деятельность", 0},
      {"Возрастная анатомия и физиология", 2},
      {"История педагогики", 0},
      {"Педагогическая психология", 0},
      {"Дошкольная педагогика", 1},
      {"Методика начального обучения", 1},
      {"Основы дефектологии", 2},
      {"Логопедия", 2},
      {"Инклюзивное образование", 2},
      {"Методика воспитательной работы", 0}}},
    {"ФЖМ",
     "Факультет журналистики и медиакоммуникаций",
     "Средства массовой информации",
     false,
     {{"Кафедра журналистики", "ЖР"},
      {"Кафедра рекламы и связей с общественностью", "РСО"},
      {"Кафедра медиатехнологий", "МТХ"}},
     {{"42.03.02", "Журналистика", "ЖУР", 4},
      {"42.03.01", "Реклама и связи с общественностью", "РСОБ", 4},
      {"42.03.05", "Медиакоммуникации", "МК", 4}},
     {{"Основы журналистики", 0},
      {"История отечественной журналистики", 0},
      {"Основы теории коммуникации", 1},
      {"Техника и технология СМИ", 2},
      {"Теория и практика рекламы", 1},
      {"Редактирование текста", 0},
      {"Фотожурналистика", 2},
      {"Связи с общественностью в органах власти", 1},
      {"Телевизионная журналистика", 2},
      {"Медиапланирование", 1}}},
    {"ФСТ",
     "Факультет сервиса и туризма",
     "Сервис и туризм",
     false,
     {{"Кафедра туризма и гостеприимства", "ТиГ"},
      {"Кафедра сервиса", "СРВ"},
      {"Кафедра географии и краеведения", "ГиКр"}},
     {{"43.03.02", "Туризм", "ТУР", 4}, {"43.03.03", "Гостиничное дело", "ГД", 4}, {"43.03.01", "Сервис", "СРВ", 4}},
     {{"Введение в туризм", 0},
      {"Рекреационная география", 2},
      {"Сервисная деятельность", 1},
      {"Туристские ресурсы", 2},
      {"Гостиничный менеджмент", 0},
      {"Экскурсоведение", 2},
      {"Ресторанный сервис", 1},
      {"Организация туристской деятельности", 0},
      {"Технологии продаж", 1},
      {"Правовое регулирование туризма", 0}}},
    {"ГГФ",
     "Горно-геологический факультет",
     "Прикладная геология, горное и нефтегазовое дело",
     true,
     {{"Кафедра геологии и минералогии", "ГиМ"},
      {"Кафедра горного дела", "ГОД"},
      {"Кафедра нефтегазового дела", "НГД"}},
     {{"21.05.02", "Прикладная геология", "ПГ", 5},
      {"21.05.04", "Горное дело", "ГОР", 5},
      {"21.03.01", "Нефтегазовое дело", "НД", 4}},
     {{"Общая геология", 0},
      {"Минералогия", 0},
      {"Петрография", 0},
      {"Геофизика", 0},
      {"Гидрогеология", 0},
      {"Буровые машины и механизмы", 2},
      {"Подземная разработка месторождений", 1},
      {"Маркшейдерское дело", 1},
      {"Разработка нефтяных месторождений", 2},
      {"Обогащение полезных ископаемых", 1}}},
    {"ФДИ",
     "Факультет дизайна и искусств",
     "Искусство и культура",
     false,
     {{"Кафедра дизайна", "ДЗН"},
      {"Кафедра изобразительного искусства", "ИЗО"},
      {"Кафедра музыкального искусства", "МИ"}},
     {{"54.03.01", "Дизайн", "ДЗ", 4},
      {"54.03.02", "Декоративно-прикладное искусство и народные промыслы", "ДПИ", 4},
      {"53.03.02", "Музыкально-инструментальное искусство", "МИИ", 4}},
     {{"Рисунок", 1},
      {"Живопись", 1},
      {"Цветоведение", 0},
      {"История искусств", 1},
      {"Композиция", 0},
      {"Сольфеджио", 2},
      {"Компьютерная графика", 0},
      {"Гармония", 2},
      {"Проектирование", 0},
      {"Специальный инструмент", 2}}},
    {"ФГУ",
     "Факультет государственного управления",
     "Управление и политические науки",
     false,
     {{"Кафедра государственного и муниципального управления", "ГМУ"},
      {"Кафедра управления персоналом", "УП"},
      {"Кафедра региональной политики", "РП"}},
     {{"38.03.04", "Государственное и муниципальное управление", "ГМУ", 4},
      {"38.03.03", "Управление персоналом", "УПР", 4},
      {"41.03.04", "Политология", "ПЛТ", 4}},
     {{"Теория управления", 0},
      {"Основы кадровой политики", 1},
      {"Политическая история", 2},
      {"Государственная служба", 0},
      {"Муниципальное управление", 0},
      {"Кадровое делопроизводство", 1},
      {"Мотивация и стимулирование труда", 1},
      {"Региональная политика", 2},
      {"Этика государственной службы", 0},
      {"Политический анализ", 2}}},
};
// planSizes clamps the number of faculties to this, so a load never asks for more faculties than
// there are texts.
constexpr int kFacultyTexts = int(std::size(kFaculties));
// These must equal the sizes of the specialities and subjects arrays in FacultyText: semesterPlan
// and writeBuildings index with the constants, not with the arrays' own sizes.
constexpr int kSpecialitiesPerFaculty = 3;
constexpr int kSubjectsPerFaculty = 10;

// Departments that teach every faculty; faculty is the index of the faculty they belong to.
struct GeneralKafedraText {
    const char* fullName;
    const char* shortName;
    int faculty;
};
// faculty must stay below kDemoFaculties, as writeFaculties appends each of these departments to
// faculties_[faculty], which has only facultyCount_ entries. Their ids follow those of every
// faculty's own three departments.
const GeneralKafedraText kGeneralKafedras[] = {
    {"Кафедра высшей математики и информатики", "ВМИ", 0},
    {"Кафедра физики", "Физ", 2},
    {"Кафедра иностранных языков", "ИЯ", 3},
    {"Кафедра истории и философии", "ИиФ", 3},
    {"Кафедра физического воспитания", "ФВ", 1},
    {"Кафедра безопасности жизнедеятельности", "БЖД", 2},
};
// Index in kGeneralKafedras of the foreign-language department; the demo gives its first teacher a
// non-working day.
constexpr int kLanguagesKafedra = 2;

// Technical subjects go only to faculties marked technical, Other only to the rest, All to both;
// semesterPlan applies this.
enum class Audience { All, Technical, Other };

struct GeneralSubjectText {
    const char* name;
    int kafedra;  // index in kGeneralKafedras
    int firstSemester;
    int lastSemester;
    Audience audience;
    bool practiceOnly;
};
// Semesters are counted from 1 over the whole course of study; semesterPlan offers a subject only
// from firstSemester to lastSemester. kafedra indexes kGeneralKafedras, and index 1 is the
// department whose lecture subjects also get laboratory hours.
const GeneralSubjectText kGeneralSubjects[] = {
    {"История России", 3, 1, 1, Audience::All, false},
    {"Иностранный язык", 2, 1, 4, Audience::All, true},
    {"Физическая культура и спорт", 4, 1, 4, Audience::All, true},
    {"Высшая математика", 0, 1, 3, Audience::Technical, false},
    {"Физика", 1, 1, 3, Audience::Technical, false},
    {"Информатика", 0, 1, 2, Audience::Other, false},
    {"Философия", 3, 3, 3, Audience::All, false},
    {"Безопасность жизнедеятельности", 5, 5, 5, Audience::All, false},
};

// Practices every speciality may be given besides its plan; kafedra: index in the faculty's.
const SubjectText kPractices[] = {{"Учебная практика", 0}, {"Производственная практика", 1}};

struct ExtraSubjectText {
    const char* name;
    const char* shortName;
};
// Written to their own table only; the generated lessons take their subjects from the plans, which
// never contain these.
const ExtraSubjectText kExtraSubjects[] = {
    {"Классный час", "Кл. час"}, {"Кураторский час", "Кур. час"}, {"Собрание группы", "Собр."}};

// Only male forms are listed: writeTeachers makes the female surname from the male one.
const char* const kMaleSurnames[] = {
    "Смирнов",   "Кузнецов", "Попов",       "Васильев",   "Петров",     "Соколов",       "Михайлов", "Новиков",
    "Федоров",   "Морозов",  "Волков",      "Алексеев",   "Лебедев",    "Семенов",       "Егоров",   "Павлов",
    "Козлов",    "Степанов", "Николаев",    "Орлов",      "Андреев",    "Макаров",       "Никитин",  "Захаров",
    "Зайцев",    "Соловьев", "Борисов",     "Яковлев",    "Григорьев",  "Романов",       "Воробьев", "Сергеев",
    "Кудрявцев", "Фролов",   "Александров", "Дмитриев",   "Королев",    "Гусев",         "Киселев",  "Ильин",
    "Максимов",  "Поляков",  "Сорокин",     "Виноградов", "Ковалев",    "Белов",         "Медведев", "Антонов",
    "Тарасов",   "Жуков",    "Баранов",     "Филиппов",   "Комаров",    "Давыдов",       "Беляев",   "Герасимов",
    "Богданов",  "Осипов",   "Сидоров",     "Матвеев",    "Титов",      "Марков",        "Миронов",  "Крылов",
    "Куликов",   "Карпов",   "Власов",      "Мельников",  "Денисов",    "Гаврилов",      "Тихонов",  "Казаков",
    "Афанасьев", "Данилов",  "Савельев",    "Тимофеев",   "Фомин",      "Чернов",        "Абрамов",  "Мартынов",
    "Ефимов",    "Федотов",  "Щербаков",    "Назаров",    "Калинин",    "Исаев",         "Чернышев", "Быков",
    "Маслов",    "Родионов", "Коновалов",   "Лазарев",    "Воронин",    "Климов",        "Филатов",  "Пономарев",
    "Голубев",   "Кузьмин",  "Островский",  "Вишневский", "Покровский", "Преображенский"};
const char* const kMaleNames[] = {"Александр",  "Алексей", "Андрей",   "Антон",    "Борис",     "Вадим",   "Валерий",
                                  "Василий",    "Виктор",  "Владимир", "Вячеслав", "Геннадий",  "Георгий", "Григорий",
                                  "Денис",      "Дмитрий", "Евгений",  "Иван",     "Игорь",     "Илья",    "Кирилл",
                                  "Константин", "Леонид",  "Максим",   "Михаил",   "Никита",    "Николай", "Олег",
                                  "Павел",      "Петр",    "Роман",    "Сергей",   "Станислав", "Степан",  "Юрий"};
const char* const kFemaleNames[] = {"Анастасия", "Анна",  "Валентина", "Вера",    "Галина", "Дарья",
                                    "Екатерина", "Елена", "Ирина",     "Ксения",  "Лариса", "Людмила",
                                    "Марина",    "Мария", "Надежда",   "Наталья", "Нина",   "Ольга",
                                    "Светлана",  "Софья", "Татьяна",   "Юлия"};
struct PatronymicText {
    const char* male;
    const char* female;
};
// Both forms of one patronymic sit in one entry, so a single draw gives the form that fits the
// teacher.
const PatronymicText kPatronymics[] = {{"Александрович", "Александровна"},
                                       {"Алексеевич", "Алексеевна"},
                                       {"Андреевич", "Андреевна"},
                                       {"Борисович", "Борисовна"},
                                       {"Викторович", "Викторовна"},
                                       {"Владимирович", "Владимировна"},
                                       {"Геннадьевич", "Геннадьевна"},
                                       {"Дмитриевич", "Дмитриевна"},
                                       {"Евгеньевич", "Евгеньевна"},
                                       {"Иванович", "Ивановна"},
                                       {"Игоревич", "Игоревна"},
                                       {"Константинович", "Константиновна"},
                                       {"Михайлович", "Михайловна"},
                                       {"Николаевич", "Николаевна"},
                                       {"Олегович", "Олеговна"},
                                       {"Павлович", "Павловна"},
                                       {"Петрович", "Петровна"},
                                       {"Сергеевич", "Сергеевна"},
                                       {"Юрьевич", "Юрьевна"},
                                       {"Васильевич", "Васильевна"},
                                       {"Анатольевич", "Анатольевна"},
                                       {"Григорьевич", "Григорьевна"}};

// Percent of teachers in each post, in this order.
struct PostText {
    const char* name;
    int percent;
};
// The percents add up to 100, so a roll below 100 always lands in one of the posts.
const PostText kPosts[] = {{"профессор", 10}, {"доцент", 35}, {"старший преподаватель", 30}, {"ассистент", 25}};

struct KorpusText {
    const char* name;
    const char* address;
};
const KorpusText kKorpuses[] = {
    {"Главный корпус", "Университетский проспект, 1"},
    {"Учебный корпус № 2", "ул. Студенческая, 5"},
    {"Лабораторный корпус", "ул. Политехническая, 21"},
    {"Учебный корпус № 4", "ул. Садовая, 8"},
    {"Учебный корпус № 5", "ул. Научная, 14"},
    {"Инженерный корпус", "ул. Заводская, 3"},
    {"Учебный корпус № 7", "ул. Лесная, 27"},
    {"Учебный корпус № 8", "ул. Речная, 11"},
    {"Учебный корпус № 9", "ул. Мира, 46"},
    {"Учебный корпус № 10", "ул. Театральная, 2"},
    {"Учебный корпус № 11", "ул. Парковая, 19"},
    {"Учебный корпус № 12", "ул. Луговая, 7"},
};
// korpusCount_ is clamped to this, since building k takes its name and address from kKorpuses[k].
constexpr int kMaxKorpuses = int(std::size(kKorpuses));

// Auditorium kinds; the note of an auditorium is its kind.
enum RoomType { kLectureRoom, kPracticeRoom, kLaboratory, kComputerRoom, kRoomTypes };
// RoomType values index these tables, and plus one they are the bAuditoryType ids; kRoomTypes is
// their count. The notes are also the key writeBuildingRegister matches on, so they must stay
// distinct.
const char* const kRoomTypeNotes[kRoomTypes] = {"лекционная", "практическая", "лаборатория", "компьютерный класс"};
const char* const kRoomTypeNames[kRoomTypes] = {"Лекционная", "Практическая", "Лаборатория", "Компьютерный класс"};
// Percent of the auditoriums of each kind, and the kind taken when the right one is all busy.
const int kRoomTypePercent[kRoomTypes] = {15, 40, 25, 20};
// freeRoom's last resort: a lecture may go to a practice room and a practice to a lecture room, a
// laboratory to a computer class and back.
const RoomType kRoomFallback[kRoomTypes] = {kPracticeRoom, kLectureRoom, kComputerRoom, kLaboratory};

struct SpecificText {
    const char* name;
    const char* shortName;
};
// Positions from 1 are the ids writeBuildings gives rooms as specific: 1 in lecture rooms, 2 in
// some practice rooms, 3 in computer classes, 4 in laboratories.
const SpecificText kSpecifics[] = {
    {"Проектор", "ПР"}, {"Интерактивная доска", "ИД"}, {"Компьютеры", "ПК"}, {"Лабораторное оборудование", "ЛО"}};

// Study types: 1 lecture, 2 practice, 3 laboratory (SCHStudyType ids).
constexpr int kLecture = 1;
constexpr int kPractice = 2;
constexpr int kLab = 3;

// ---------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------

constexpr int kDemoYears = 5;  // two before the current one, the current one, one after
// planSizes keeps between 2 and this many years in a large load.
constexpr int kBigYears = 10;
// With the current year's two terms, the demo aims at 800 lessons in all.
constexpr int kDemoLessonsPerTerm = 400;
// Rows of SCHSchedule a group gets per term in the large loads: a full, dense week once the
// subgroup and alternate-week lessons are counted separately.
constexpr int kRowsPerGroupTerm = 45;
// planSizes divides a term's lessons by these two: 5000 lessons a term gives ceil(5000 / 18) = 278
// teachers and ceil(5000 / 22) = 228 rooms.
constexpr int kLessonsPerTeacherTerm = 18;
constexpr int kLessonsPerRoomTerm = 22;
constexpr int kGroupsPerFaculty = 70;  // groups a faculty has in one year in the large loads
constexpr int kDemoTeachers = 90;
constexpr int kDemoRooms = 64;
constexpr int kDemoKorpuses = 4;
constexpr int kDemoFaculties = 4;  // also the fewest a large load has: the general departments need them
// The last building is a small annex at every size: a building whose size does not grow with the
// university.
constexpr int kAnnexRooms = 16;

// Timetable grid used by the generated lessons: days 1..6, pairs 1..8 (the editor knows 11).
constexpr int kDays = 6;
// Lessons use pairs 1 to 8 only, while SCHTime and SCHBellTime get all kTimeRows rows. kSlots is 6
// × 8 = 48, and a slot is (day − 1) × 8 + pair − 1, so slot 19 is day 3, pair 4.
constexpr int kPairsUsed = 8;
constexpr int kSlots = kDays * kPairsUsed;
constexpr int kTimeRows = 11;
// Lessons run in weeks 1–16, split into halves 1–8 and 9–16; nedeli_shedule gets kWeekRows rows,
// more weeks than lessons use.
constexpr int kTeachingWeeks = 16;
constexpr int kWeekRows = 18;
// kSemesters semester rows over kRates courses, two semesters per course.
constexpr int kSemesters = 12;
constexpr int kRates = 6;

// ---------------------------------------------------------------------------
// Deterministic randomness
// ---------------------------------------------------------------------------

// std::mt19937 gives the same stream everywhere, unlike the standard distributions and
// std::shuffle, so those are not used.
class Random {
public:
    // One engine feeds every draw of the generator, so the order of calls fixes all the data: the
    // same seed and options give the same database, and adding or moving one draw changes
    // everything drawn after it.
    explicit Random(quint32 seed) : engine_(seed) {}
    // below(n) gives 0 to n − 1, and 0 for n of 1 or less, so callers need no check for an empty
    // or one-element range; between(lo, hi) includes both ends, e.g. between(6, 10) is one of five
    // values.
    int below(int n) { return n <= 1 ? 0 : int(engine_() % quint32(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // percent(p) is true for p of the 100 values below(100) can return; perMille counts out of
    // 1000 the same way.
    bool percent(int p) { return below(100) < p; }
    bool perMille(int p) { return below(1000) < p; }
    template <class T>
    void shuffle(T* first, int count) {
        // Fisher–Yates from the last element down, drawing through below() so the order depends
        // only on the engine.
        for (int i = count - 1; i > 0; --i)
            std::swap(first[i], first[below(i + 1)]);
    }
    template <class T>
    void shuffle(std::vector<T>& v) {
        shuffle(v.data(), int(v.size()));
    }

private:
    std::mt19937 engine_;
};

// Hashes two numbers into one, so a choice made from it (a plan row's exam, a group's preferred
// teacher) depends only on those numbers and not on how many draws came before.
quint32 mix(quint32 a, quint32 b) {
    quint32 h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Every text in the tables is a UTF-8 literal and becomes a QString here.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// ---------------------------------------------------------------------------
// Multi-row INSERTs
// ---------------------------------------------------------------------------

// How a writer puts values into its statements. Bound statements are prepared once per
// connection and kept, so a writer binds every value of its rows: then all its full statements
// have one text. Writers of integers alone (ours, so safe in the text) write them literally:
// those statements are not kept.
enum class Values { Bound, Literal };

// Collects the rows of one table and sends them a few hundred at a time. Rows that refer to rows
// of another writer name it as parent: the parent's buffered rows are sent first, so that the
// foreign keys hold at every statement.
class RowWriter {
public:
    // Table and column names go into the statement unquoted, so a caller quotes those that need
    // it, such as "group". In bound mode rows per statement are capped at 999 divided by the
    // column count: educ_sh's 16 columns give 62 rows, two-column tables 499.
    RowWriter(QSqlDatabase db, const QString& table, const QStringList& columns, Values mode = Values::Bound,
              RowWriter* parent = nullptr, int rowsPerStatement = 500)
        : db_(std::move(db)),
          head_(QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")))),
          mode_(mode),
          // SQLite builds may allow as few as 999 bound values per statement.
          rowsPerStatement_(mode == Values::Bound ? std::min(rowsPerStatement, 999 / int(columns.size()))
                                                  : rowsPerStatement),
          parent_(parent) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        // One "(?,?,…)" group per row, built once from the column count; literal mode does not use
        // it.
        placeholders_ = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }

    // A row needs one value per column, in column order; reaching rowsPerStatement_ buffered rows
    // sends them at once.
    void add(const QVariantList& row) {
        if (rows_ > 0)
            values_ += QLatin1Char(',');
        if (mode_ == Values::Bound) {
            values_ += placeholders_;
            bound_ << row;
        } else {
            values_ += QLatin1Char('(');
            for (int i = 0; i < row.size(); ++i) {
                if (i > 0)
                    values_ += QLatin1Char(',');
                // Literal rows take only ints and nulls, written as digits or NULL: {5,
                // QVariant(), 7} becomes (5,NULL,7). The assert stops any other type in debug
                // builds.
                Q_ASSERT(row.at(i).isNull() || row.at(i).typeId() == QMetaType::Int);
                values_ += row.at(i).isNull() ? QStringLiteral("NULL") : QString::number(row.at(i).toInt());
            }
            values_ += QLatin1Char(')');
        }
        // total_ counts every row ever added, sent or still buffered; addDayOff builds row ids
        // from it.
        ++total_;
        if (++rows_ >= rowsPerStatement_)
            flush();
    }

    // Sends the buffered rows as one INSERT, after the parent's buffered rows even when the parent
    // did not fill up, so a child row never reaches the database before the row it refers to. With
    // nothing buffered it does nothing, so repeated calls are harmless; rows still buffered when a
    // writer is destroyed are not sent, so each user ends with flush().
    void flush() {
        if (rows_ == 0)
            return;
        if (parent_)
            parent_->flush();
        exec(db_, head_ + values_, bound_);
        values_.clear();
        bound_.clear();
        rows_ = 0;
    }

    qint64 total() const { return total_; }

private:
    QSqlDatabase db_;
    QString head_;
    Values mode_;
    int rowsPerStatement_;
    RowWriter* parent_;
    QString placeholders_;
    QString values_;
    QVariantList bound_;
    int rows_ = 0;
    qint64 total_ = 0;
};

// ---------------------------------------------------------------------------
// The university in memory
// ---------------------------------------------------------------------------

struct Year {
    // Ids start at 1 in years_ order; firstCalendarYear is the calendar year the academic year
    // begins in.
    int id = 0;
    int firstCalendarYear = 0;
};

struct PlanItem {
    int discipline = 0;
    int kafedra = 0;  // kafedra id
    // Hours in the term: 36 asks for a lesson every week of the term in round 1, 18 for one every
    // other week or in half the term (see chooseWeeks).
    int lk = 0;
    int lb = 0;
    int pr = 0;
};

struct Faculty {
    int id = 0;
    // Building index, f % korpusCount_ from writeFaculties; its rooms are tried first for the
    // faculty's lessons.
    int homeKorpus = 0;
    std::vector<int> kafedras;  // ids, the three of kFaculties first
};

struct Speciality {
    int id = 0;
    int faculty = 0;  // index in faculties_
    int text = 0;     // index in the faculty's specialities
    bool partTime = false;
    int years = 4;
    QString shortName;
    // Equal to the speciality's id; each group row refers to it.
    int comGspe = 0;
    int fEduc = 0;
    // plan[0] stays empty; makePlans fills 1 to 2 × years.
    std::vector<std::vector<PlanItem>> plan;  // [semester number]
};

struct Group {
    int speciality = 0;  // index
    int admission = 0;
};

// The groups of one speciality admitted in one year: they share the plan, so their lectures
// can be streams.
struct Cohort {
    int speciality = 0;
    int admission = 0;
    int firstGroup = 0;  // group index; a cohort's groups are consecutive
    int groupCount = 0;
    // Group counts of the cohort's lecture streams in order; they add up to groupCount.
    std::vector<int> streamSizes;
};

struct Kafedra {
    int id = 0;
    std::vector<int> teachers;  // teacher indices, those with a second job here included
};

struct Room {
    int korpus = 0;
    RoomType type = kPracticeRoom;
};

struct Term {
    int year = 0;  // index in years_
    bool autumn = true;
};

// A lesson to be placed: which groups, what, and in which weeks.
struct Demand {
    int cohort = 0;
    // Groups firstGroup to firstGroup + groupCount − 1, as indices; only a stream lecture spans
    // more than one.
    int firstGroup = 0;
    int groupCount = 1;
    // Points into the speciality's plan, which makePlans fills and nothing resizes afterwards.
    const PlanItem* item = nullptr;
    int studyType = kPractice;
    // 0 is the whole group; laboratory demands use 1 and 2 for the two subgroups.
    int subGroup = 0;
    int parity = 0;  // 0 every week, 1 odd, 2 even
    int half = 0;    // 0 weeks 1-16, 1 weeks 1-8, 2 weeks 9-16
};

// Weeks of a term as four cells: (odd, even) × (weeks 1-8, 9-16). Two lessons overlap in time
// exactly when their cell sets meet, given they keep to the three week ranges used here.
quint8 cellMask(int parity, int half) {
    // Bit p × 2 + h stands for parity p (0 odd, 1 even) and half h (0 weeks 1–8, 1 weeks 9–16).
    // Every week all term gives all four bits, 15; odd weeks of the second half give bit 1 only,
    // 2; even weeks all term give bits 2 and 3, 12.
    quint8 m = 0;
    for (int p = 0; p < 2; ++p) {
        if (parity != 0 && parity != p + 1)
            continue;
        for (int h = 0; h < 2; ++h) {
            if (half != 0 && half != h + 1)
                continue;
            m |= quint8(1u << (p * 2 + h));
        }
    }
    return m;
}

// A group keeps two bits per cell, one per subgroup; the whole group takes both.
quint8 groupMask(quint8 cells, int subGroup) {
    // Cell c maps to bits 2c and 2c + 1: subgroup 1 takes the low one, subgroup 2 the high one,
    // the whole group both. Even weeks all term for subgroup 2 give bits 5 and 7, 0xA0; the whole
    // group every week gives 0xFF, the value a non-working slot is marked with. Teachers and rooms
    // keep plain cell bits instead.
    quint8 m = 0;
    for (int c = 0; c < 4; ++c) {
        if (!(cells & (1u << c)))
            continue;
        m |= subGroup == 0 ? quint8(3u << (2 * c)) : quint8(1u << (2 * c + subGroup - 1));
    }
    return m;
}

// Half 0 runs weeks 1–16, half 1 weeks 1–8, half 2 weeks 9–16. The numbers go into beg_nedeli and
// end_nedeli and serve as week keys, since writeCalendar gives each nedeli_shedule row its week
// number as id.
int firstWeek(int half) {
    return half == 2 ? 9 : 1;
}
int lastWeek(int half) {
    return half == 1 ? 8 : kTeachingWeeks;
}

// Short form of a subject name the timetable grid can show: initials of the words, "и" kept.
QString abbreviation(const QString& name) {
    // Commas become spaces and parentheses are dropped before splitting: "Деньги, кредит, банки"
    // gives "ДКБ", "Общая и неорганическая химия" gives "ОиНХ". Words of one or two letters other
    // than "и" add nothing. A single word longer than nine letters is cut to six letters and a
    // dot; a shorter one gives an empty string, which writeDisciplines reads as no short form.
    QString cleaned = name;
    cleaned.replace(QLatin1Char(','), QLatin1Char(' '));
    cleaned.remove(QLatin1Char('('));
    cleaned.remove(QLatin1Char(')'));
    const QStringList words = cleaned.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 1)
        return name.size() > 9 ? name.left(6) + QLatin1Char('.') : QString();
    QString out;
    for (const QString& w : words) {
        if (w == QStringLiteral("и"))
            out += w;
        else if (w.size() > 2)
            out += w.at(0).toUpper();
    }
    return out;
}

// ---------------------------------------------------------------------------
// The generator
// ---------------------------------------------------------------------------

class Generator {
public:
    // A lesson count of zero or less selects the small demo; the random stream starts from
    // options.seed.
    Generator(const QSqlDatabase& db, const DemoOptions& options)
        : db_(db), options_(options), rng_(options.seed), demo_(options.lessons <= 0) {}

    DemoSummary run();

private:
    // Does nothing when no progress callback was given.
    void progress(const QString& line) const {
        if (options_.progress)
            options_.progress(line);
    }

    void planSizes();
    void writeCalendar();
    void writeLookups();
    void writeFaculties();
    void writeDisciplines();
    void makePlans();
    void writePlans();
    void writeGroups();
    void writeTeachers();
    void writeBuildings();
    void writeBuildingRegister();
    void writeLessons();
    void advanceSequences();

    std::vector<PlanItem> semesterPlan(const Speciality& s, int semester);
    std::vector<double> kafedraLoad() const;
    void clearOccupancy();
    void addDayOff(RowWriter& w, const Term& t, int entityId, int day, int firstPair, int lastPair,
                   std::vector<quint8>& busy, int entity);
    void writeDayOffs(const Term& t);
    std::vector<int> activeCohorts(const Term& t) const;
    void cohortDemands(int cohort, const Term& t, int round, std::vector<Demand>& out);
    void chooseWeeks(int round, int hours, int& parity, int& half);
    int placeRound(const std::vector<int>& cohorts, const Term& t, int round, int wanted);
    bool place(const Demand& d, const Term& t);
    void slotOrder(bool evening, std::array<int, kSlots>& order);
    int freeTeacher(int kafedra, int slot, quint8 cells, quint32 preferred, int except);
    int freeRoom(RoomType type, int korpus, int slot, quint8 cells);
    void writeLesson(const Demand& d, const Term& t, int slot, int teacher, int teacher2, int room);
    QDate lessonDate(const Term& t, int day, int parity, int half) const;

    // A group admitted in the year's first calendar year is in course 1; values outside 1 to the
    // speciality's years mean the group does not study that year.
    int courseOf(const Group& g, const Year& y) const { return y.firstCalendarYear - g.admission + 1; }
    const Year& year(const Term& t) const { return years_[size_t(t.year)]; }
    QString termName(const Term& t) const;

    QSqlDatabase db_;
    DemoOptions options_;
    Random rng_;
    // True for the small demo; it switches sizes, groups, day-offs and terms throughout.
    bool demo_;

    // sizes
    int facultyCount_ = 0;
    // Average groups per full-time cohort in a large load, never below 1; writeGroups rounds it at
    // random for each cohort.
    double groupsPerCohort_ = 1.0;
    // Teachers, rooms and buildings planSizes asks for; teachers are then shared out by department
    // load, so teacherCount_ may differ from the target.
    int teacherTarget_ = 0;
    int roomTarget_ = 0;
    int korpusCount_ = 0;

    std::vector<Year> years_;
    int currentYear_ = 0;  // index
    std::vector<Faculty> faculties_;
    std::vector<Kafedra> kafedras_;  // index = id - 1
    // Ids of the kGeneralKafedras departments, in that array's order.
    std::vector<int> generalKafedraIds_;
    std::vector<Speciality> specialities_;
    std::vector<int> generalDisciplineIds_;
    std::vector<std::vector<int>> facultyDisciplineIds_;  // [faculty][subject]
    std::vector<int> practiceDisciplineIds_;
    // A group's id is its index plus one.
    std::vector<Group> groups_;
    std::vector<Cohort> cohorts_;
    // Teacher ids run from 1; a teacher's index is its id minus one.
    int teacherCount_ = 0;
    // A room's id is its index plus one.
    std::vector<Room> rooms_;
    std::vector<std::vector<int>> roomsByType_;                            // [type] room indices
    std::vector<std::array<std::vector<int>, kRoomTypes>> roomsByKorpus_;  // [korpus][type]

    // Occupancy of the term being filled: [entity * kSlots + slot], bits as in cellMask /
    // groupMask. Non-working slots are stored as fully busy.
    std::vector<quint8> groupBusy_;
    std::vector<quint8> teacherBusy_;
    std::vector<quint8> roomBusy_;

    // Made by writeLessons and used by writeDayOffs, place and writeLesson until writeLessons
    // flushes them at its end.
    std::unique_ptr<RowWriter> lessonWriter_;
    std::unique_ptr<RowWriter> lessonGroupWriter_;
    std::unique_ptr<RowWriter> dayOffTeacherWriter_;
    std::unique_ptr<RowWriter> dayOffGroupWriter_;
    std::unique_ptr<RowWriter> dayOffRoomWriter_;
    // Lessons that get a date, by lesson id; writeLessons sets the dates with UPDATEs after all
    // lessons are in.
    std::vector<std::pair<int, QDate>> datedLessons_;
    int lessonCount_ = 0;
    int streamLessons_ = 0;
    int subgroupLessons_ = 0;
    // Demands for which place found no slot, summed over every term.
    int unplaced_ = 0;
};

// Every step reads what earlier ones stored: makePlans needs the discipline ids and departments,
// writeTeachers the plans through kafedraLoad, writeBuildings the faculties' home buildings,
// writeLessons everything. The transaction is committed only after every step has returned.
DemoSummary Generator::run() {
    Transaction tx(db_);
    planSizes();
    progress(QStringLiteral("Календарь и справочники…"));
    writeCalendar();
    writeLookups();
    writeFaculties();
    writeDisciplines();
    makePlans();
    writePlans();
    writeGroups();
    writeTeachers();
    writeBuildings();
    writeBuildingRegister();
    writeLessons();
    schema::fillNameFolds(db_);
    if (engineOf(db_) == Engine::PostgreSQL)
        advanceSequences();
    tx.commit();

    DemoSummary s;
    s.faculties = facultyCount_;
    s.groups = int(groups_.size());
    s.teachers = teacherCount_;
    s.auditoriums = int(rooms_.size());
    s.lessons = lessonCount_;
    s.streamLessons = streamLessons_;
    s.subgroupLessons = subgroupLessons_;
    s.currentYearId = years_[size_t(currentYear_)].id;
    progress(QStringLiteral("Готово: занятий %1, групп %2, преподавателей %3.")
                 .arg(s.lessons)
                 .arg(s.groups)
                 .arg(s.teachers));
    return s;
}

namespace {

// Groups of one year, in units of a full-time group: every speciality has a cohort in each of
// its courses; part-time ones are half as large.
double cohortWeightOf(int faculties) {
    // Each speciality counts once per year of study, plus half the first speciality's years for
    // its part-time twin. For the first four faculties: 15 + 15 + 15 + 14 = 59.
    double weight = 0;
    for (int f = 0; f < faculties; ++f) {
        for (const SpecialityText& s : kFaculties[f].specialities)
            weight += s.years;
        weight += 0.5 * kFaculties[f].specialities[0].years;
    }
    return weight;
}

}  // namespace

void Generator::planSizes() {
    const QDate today = QDate::currentDate();
    // An academic year starts in September: from September on the current academic year begins
    // this calendar year, before that the previous one.
    const int current = today.month() >= 9 ? today.year() : today.year() - 1;
    // A large load keeps up to kBigYears years; one too small to give the smallest university a
    // full week in each of them keeps fewer (at least the current year and the next), as a
    // database that started a year or two ago would, so that its groups' weeks look like any other.
    int yearCount = kDemoYears;
    if (!demo_) {
        // One term of the smallest large university fills 59 × 45 = 2655 lessons. 20000 lessons
        // keep 20000 / 5310 = 3 years; 100000 would give 18 and are cut to 10.
        const double fullTermLessons = cohortWeightOf(kDemoFaculties) * kRowsPerGroupTerm;
        yearCount = std::clamp(int(double(options_.lessons) / (2 * fullTermLessons)), 2, kBigYears);
    }
    // With five years first is current − 3, so the years run from current − 3 to current + 1 and
    // currentYear_ is 3; with two years the current year is index 0 and the next one is kept.
    const int first = current - yearCount + 2;  // the year after the current one is kept too
    for (int i = 0; i < yearCount; ++i)
        years_.push_back({i + 1, first + i});
    currentYear_ = current - first;

    if (demo_) {
        facultyCount_ = kDemoFaculties;
        teacherTarget_ = kDemoTeachers;
        roomTarget_ = kDemoRooms;
        korpusCount_ = kDemoKorpuses;
        return;
    }
    // For 100000 lessons over 10 years: 5000 a term, ceil(111.1) = 112 groups a year, ceil(112 /
    // 70) = 2 faculties raised to 4, 112 / 59 ≈ 1.9 groups per cohort, 278 teachers, 228 rooms and
    // 2 + 4 / 2 = 4 buildings.
    const int terms = 2 * yearCount;
    const double lessonsPerTerm = double(options_.lessons) / terms;
    const double groupsPerYear = std::ceil(lessonsPerTerm / kRowsPerGroupTerm);
    facultyCount_ = std::clamp(int(std::ceil(groupsPerYear / kGroupsPerFaculty)), kDemoFaculties, kFacultyTexts);
    groupsPerCohort_ = std::max(1.0, groupsPerYear / cohortWeightOf(facultyCount_));
    teacherTarget_ = std::max(kDemoTeachers, int(std::ceil(lessonsPerTerm / kLessonsPerTeacherTerm)));
    roomTarget_ = std::max(kDemoRooms, int(std::ceil(lessonsPerTerm / kLessonsPerRoomTerm)));
    korpusCount_ = std::clamp(2 + facultyCount_ / 2, kDemoKorpuses, kMaxKorpuses);
}

void Generator::writeCalendar() {
    RowWriter years(db_, QStringLiteral("a_year"),
                    {QStringLiteral("id_a_year"), QStringLiteral("p32"), QStringLiteral("u_god")});
    for (const Year& y : years_)
        years.add(
            {y.id, QStringLiteral("%1-%2").arg(y.firstCalendarYear).arg(y.firstCalendarYear + 1), y.firstCalendarYear});
    years.flush();

    RowWriter halves(db_, QStringLiteral("w_s"),
                     {QStringLiteral("id_w_s"), QStringLiteral("p42"), QStringLiteral("ws_sort")});
    halves.add({1, QStringLiteral("Осенний"), 1});
    halves.add({2, QStringLiteral("Весенний"), 2});
    halves.flush();

    RowWriter rates(db_, QStringLiteral("rate"), {QStringLiteral("id_rate"), QStringLiteral("p22")});
    for (int r = 1; r <= kRates; ++r)
        rates.add({r, QStringLiteral("%1 курс").arg(r)});
    rates.flush();

    RowWriter semesters(
        db_, QStringLiteral("semester"),
        {QStringLiteral("id_semester"), QStringLiteral("p43"), QStringLiteral("id_rate"), QStringLiteral("id_w_s")});
    // Semester n belongs to course (n + 1) / 2 and is autumn (w_s 1) when odd: semester 5 is the
    // autumn of course 3.
    for (int n = 1; n <= kSemesters; ++n)
        semesters.add({n, QStringLiteral("%1 семестр").arg(n), (n + 1) / 2, n % 2 == 1 ? 1 : 2});
    semesters.flush();

    RowWriter weeks(db_, QStringLiteral("nedeli_shedule"),
                    {QStringLiteral("id_nedel_shedule"), QStringLiteral("num_nedeli")}, Values::Literal);
    // Id and week number are equal, so a lesson's week numbers can be written directly as week
    // keys.
    for (int w = 1; w <= kWeekRows; ++w)
        weeks.add({w, w});
    weeks.flush();

    // Eleven rows fit into one day only with pairs shorter than 90 minutes: 80 minutes and
    // five-minute breaks from 08:00. id = sort = pair number.
    RowWriter times(db_, QStringLiteral("SCHTime"),
                    {QStringLiteral("id_time"), QStringLiteral("Time_"), QStringLiteral("sort")});
    auto hhmm = [](int minutes) {
        return QStringLiteral("%1:%2")
            .arg(minutes / 60, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    for (int p = 1; p <= kTimeRows; ++p) {
        // Each pair starts 85 minutes after the previous one: pair 1 runs 08:00–09:20, pair 11
        // 22:10–23:30.
        const int start = 8 * 60 + (p - 1) * 85;
        times.add({p, hhmm(start) + QLatin1Char('-') + hhmm(start + 80), p});
    }
    times.flush();
    // The teaching calendar of the published timetable: the same bells, autumn from the first of
    // September, spring from the second Monday of February, each week numbered from 1.
    for (int p = 1; p <= kTimeRows; ++p) {
        const int start = 8 * 60 + (p - 1) * 85;
        exec(db_, QStringLiteral("INSERT INTO SCHBellTime (PairNumber, StartsAt, EndsAt) VALUES (?, ?, ?)"),
             {p, hhmm(start), hhmm(start + 80)});
    }
    for (const Year& y : years_) {
        QDate spring(y.firstCalendarYear + 1, 2, 1);
        // (8 − dayOfWeek) % 7 days reach the first Monday on or after the first of February, and 7
        // more the second Monday: a Tuesday first gives the 14th, a Monday first the 8th.
        spring = spring.addDays((8 - spring.dayOfWeek()) % 7 + 7);
        // Both terms are described with kWeekRows weeks, autumn from the first of September
        // itself.
        exec(db_, QStringLiteral("INSERT INTO SCHSemesterCalendar (AcadYearID, IsSemestrAutumn, FirstDay, FirstWeek, WeekCount) "
                                 "VALUES (?, 1, ?, 1, ?), (?, 0, ?, 1, ?)"),
             {y.id, QDate(y.firstCalendarYear, 9, 1), kWeekRows, y.id, spring, kWeekRows});
    }

    RowWriter types(db_, QStringLiteral("SCHStudyType"),
                    {QStringLiteral("ID"), QStringLiteral("StudyTypeName"), QStringLiteral("StudyTypeName_Full"),
                     QStringLiteral("LoadColumn")});
    // These ids are the kLecture, kPractice and kLab values that every generated lesson's
    // StudyTypeID uses.
    types.add({kLecture, QStringLiteral("лек"), QStringLiteral("лекция"), QStringLiteral("Lc")});
    types.add({kPractice, QStringLiteral("пр"), QStringLiteral("практика"), QStringLiteral("Pr")});
    types.add({kLab, QStringLiteral("лаб"), QStringLiteral("лабораторная"), QStringLiteral("Lb")});
    types.flush();

    // Row 22 is where the program looks for the address of the report server.
    exec(db_, QStringLiteral("INSERT INTO VuzDefaults (id_vuz_defaults, n_field) VALUES (22, ?)"),
         {QStringLiteral("http://reports.university.local")});
}

void Generator::writeLookups() {
    // Form 1 is full-time and 2 part-time, the values Speciality::fEduc and the direction rows
    // use.
    RowWriter forms(db_, QStringLiteral("f_educ"), {QStringLiteral("id_f_educ"), QStringLiteral("p108")});
    forms.add({1, QStringLiteral("очная")});
    forms.add({2, QStringLiteral("заочная")});
    forms.flush();

    RowWriter exams(db_, QStringLiteral("examination"), {QStringLiteral("id_examination"), QStringLiteral("p30")});
    exams.add({1, QStringLiteral("экзамен")});
    exams.add({2, QStringLiteral("зачет")});
    exams.add({3, QStringLiteral("дифф. зачет")});
    exams.flush();

    RowWriter components(db_, QStringLiteral("component"),
                         {QStringLiteral("id_component"), QStringLiteral("s_component")});
    components.add({1, QStringLiteral("Б1.О")});
    components.add({2, QStringLiteral("Б1.В")});
    components.add({3, QStringLiteral("ФТД")});
    components.flush();

    RowWriter kinds(db_, QStringLiteral("kind"), {QStringLiteral("id_kind"), QStringLiteral("s_kind")});
    kinds.add({1, QStringLiteral("обяз.")});
    kinds.add({2, QStringLiteral("выбор")});
    kinds.add({3, QStringLiteral("факульт.")});
    kinds.flush();

    RowWriter specifics(
        db_, QStringLiteral("Specifics"),
        {QStringLiteral("id_specifics"), QStringLiteral("specifics"), QStringLiteral("short_specifics")});
    // Ids follow the array order from 1, the ids writeBuildings gives rooms as specific.
    for (int i = 0; i < int(std::size(kSpecifics)); ++i)
        specifics.add({i + 1, text(kSpecifics[i].name), text(kSpecifics[i].shortName)});
    specifics.flush();

    // The ids of these come from the table's own numbering, which starts above every
    // discipline id.
    RowWriter extra(db_, QStringLiteral("SCHSchedule_discp_pasp"), {QStringLiteral("p34"), QStringLiteral("s_p34")});
    for (const ExtraSubjectText& e : kExtraSubjects)
        extra.add({text(e.name), text(e.shortName)});
    extra.flush();
}

void Generator::writeFaculties() {
    RowWriter faculties(db_, QStringLiteral("faculty"),
                        {QStringLiteral("id_faculty"), QStringLiteral("\"p23-1\""), QStringLiteral("\"p23-2\"")});
    RowWriter kafedras(
        db_, QStringLiteral("kafedra"),
        {QStringLiteral("id_kafedra"), QStringLiteral("f1"), QStringLiteral("sn_f1"), QStringLiteral("id_faculty")},
        Values::Bound, &faculties);
    RowWriter directions(db_, QStringLiteral("direction"),
                         {QStringLiteral("id_direction"), QStringLiteral("\"p24-2\""), QStringLiteral("id_faculty"),
                          QStringLiteral("id_f_educ")},
                         Values::Bound, &faculties);
    RowWriter specialities(db_, QStringLiteral("speciality"),
                           {QStringLiteral("id_speciality"), QStringLiteral("\"p25-2\""), QStringLiteral("spec"),
                            QStringLiteral("sh_spec"), QStringLiteral("id_direction")},
                           Values::Bound, &directions);
    RowWriter comGspe(db_, QStringLiteral("com_gspe"), {QStringLiteral("id_com_gspe"), QStringLiteral("id_speciality")},
                      Values::Literal, &specialities);

    // Ids are given in creation order from 1, so kafedras_[id − 1] is always the department with
    // that id.
    auto addKafedra = [&](const char* fullName, const char* shortName, int facultyId) {
        kafedras_.push_back({int(kafedras_.size()) + 1, {}});
        kafedras.add({kafedras_.back().id, text(fullName), text(shortName), facultyId});
        return kafedras_.back().id;
    };

    int directionId = 0;
    for (int f = 0; f < facultyCount_; ++f) {
        const FacultyText& ft = kFaculties[f];
        Faculty fac;
        fac.id = f + 1;
        // With four faculties and four buildings each faculty has its own building; beyond that
        // faculties share buildings.
        fac.homeKorpus = f % korpusCount_;
        faculties.add({fac.id, text(ft.shortName), text(ft.fullName)});
        for (const KafedraText& k : ft.kafedras)
            fac.kafedras.push_back(addKafedra(k.fullName, k.shortName, fac.id));
        faculties_.push_back(fac);

        // Small demo: two full-time specialities, and part-time study at one faculty only.
        const int fullTime = demo_ ? 2 : kSpecialitiesPerFaculty;
        // The demo has part-time study at the second faculty only; large loads at every faculty.
        const bool hasPartTime = !demo_ || f == 1;
        // Each faculty gets a full-time direction (form 1) and, when it has part-time study, a
        // second one (form 2); direction ids count on across faculties.
        directions.add({++directionId, text(ft.direction), fac.id, 1});
        const int fullTimeDirection = directionId;
        int partTimeDirection = 0;
        if (hasPartTime) {
            directions.add({++directionId, text(ft.direction) + QStringLiteral(" (заочная форма)"), fac.id, 2});
            partTimeDirection = directionId;
        }
        auto addSpeciality = [&](int index, bool partTime) {
            const SpecialityText& st = ft.specialities[index];
            Speciality s;
            s.id = int(specialities_.size()) + 1;
            s.faculty = f;
            s.text = index;
            s.partTime = partTime;
            // A four-year speciality takes five years part-time; a five-year one stays at five.
            s.years = partTime ? std::min(st.years + 1, 5) : st.years;  // part-time study takes a year longer
            // The "з" ending keeps part-time group names apart from the full-time ones of the same
            // speciality.
            s.shortName = text(st.shortName) + (partTime ? QStringLiteral("з") : QString());
            s.comGspe = s.id;
            s.fEduc = partTime ? 2 : 1;
            specialities.add(
                {s.id, text(st.code), text(st.name), s.shortName, partTime ? partTimeDirection : fullTimeDirection});
            comGspe.add({s.comGspe, s.id});
            specialities_.push_back(std::move(s));
        };
        for (int i = 0; i < fullTime; ++i)
            addSpeciality(i, false);
        if (hasPartTime)
            addSpeciality(0, true);
    }
    // General departments come after all faculties' own, so with four faculties their ids are 13
    // to 18. Each is appended after its faculty's three own departments, which keeps
    // Faculty::kafedras[0..2] the faculty's own for subjects, practices and laboratories.
    for (const GeneralKafedraText& g : kGeneralKafedras) {
        const int id = addKafedra(g.fullName, g.shortName, g.faculty + 1);
        generalKafedraIds_.push_back(id);
        faculties_[size_t(g.faculty)].kafedras.push_back(id);
    }
    // Flushed parents first; a child writer would send its parent's buffered rows first anyway.
    faculties.flush();
    kafedras.flush();
    directions.flush();
    specialities.flush();
    comGspe.flush();
}

void Generator::writeDisciplines() {
    RowWriter disciplines(db_, QStringLiteral("discipline"),
                          {QStringLiteral("id_discipline"), QStringLiteral("p34"), QStringLiteral("code_discipline"),
                           QStringLiteral("rasp_code_discipline")});
    RowWriter shortNames(db_, QStringLiteral("SCHSubjectShortName"),
                         {QStringLiteral("id_discipline"), QStringLiteral("SubjectShortName")}, Values::Bound,
                         &disciplines);
    int id = 0;
    // Every other subject has a short name for the grid; some of the rest carry a timetable
    // code instead, which the grid shows when there is no short name.
    auto add = [&](const char* name, const QString& code) {
        // Ids run 1 to 8 for the general subjects, then ten per faculty, then the two practices.
        ++id;
        const QString n = text(name);
        const QString shortForm = abbreviation(n);
        // Odd ids get a short name and ids divisible by four a timetable code, so an id such as 2
        // gets neither, and both need a non-empty abbreviation. The fourth general subject,
        // "Высшая математика", has id 4 and so gets code "ВМ" but no short name.
        const bool withShortName = id % 2 == 1 && !shortForm.isEmpty();
        const bool withCode = id % 4 == 0 && !shortForm.isEmpty();
        disciplines.add({id, n, code, withCode ? QVariant(shortForm) : QVariant()});
        if (withShortName)
            shortNames.add({id, shortForm});
        return id;
    };
    int n = 0;
    for (const GeneralSubjectText& g : kGeneralSubjects)
        generalDisciplineIds_.push_back(add(g.name, QStringLiteral("Б1.О.%1").arg(++n, 2, 10, QLatin1Char('0'))));
    for (int f = 0; f < facultyCount_; ++f) {
        std::vector<int> ids;
        for (const SubjectText& s : kFaculties[f].subjects)
            ids.push_back(add(s.name, QStringLiteral("Б1.В.%1").arg(++n, 2, 10, QLatin1Char('0'))));
        facultyDisciplineIds_.push_back(std::move(ids));
    }
    n = 0;
    for (const SubjectText& p : kPractices)
        practiceDisciplineIds_.push_back(add(p.name, QStringLiteral("Б2.П.%1").arg(++n, 2, 10, QLatin1Char('0'))));
    disciplines.flush();
    shortNames.flush();
}

// The subjects of one semester: the general ones of the early years, then the faculty's own,
// taken around the point of the course of study the semester is at.
std::vector<PlanItem> Generator::semesterPlan(const Speciality& s, int semester) {
    const FacultyText& ft = kFaculties[s.faculty];
    const Faculty& fac = faculties_[size_t(s.faculty)];
    // Between six and ten subjects in the semester.
    const int count = rng_.between(6, 10);
    std::vector<PlanItem> items;

    // With the given percent chance 18 or 36 hours, each as likely; otherwise none.
    auto hours = [&](int percentNonZero) { return rng_.percent(percentNonZero) ? (rng_.percent(50) ? 36 : 18) : 0; };

    // General subjects stop at count − 2, so at least two places are left for the faculty's own
    // subjects.
    for (int i = 0; i < int(std::size(kGeneralSubjects)) && int(items.size()) < count - 2; ++i) {
        const GeneralSubjectText& g = kGeneralSubjects[i];
        if (semester < g.firstSemester || semester > g.lastSemester)
            continue;
        if ((g.audience == Audience::Technical && !ft.technical) || (g.audience == Audience::Other && ft.technical))
            continue;
        PlanItem item;
        item.discipline = generalDisciplineIds_[size_t(i)];
        item.kafedra = generalKafedraIds_[size_t(g.kafedra)];
        if (g.practiceOnly) {
            item.pr = 36;
        } else {
            item.lk = 36;
            item.pr = hours(70);
            item.lb = g.kafedra == 1 ? 18 : 0;  // physics has laboratory work
        }
        items.push_back(item);
    }

    // Where in the faculty's ten subjects the semester stands: for a four-year speciality semester
    // 1 gives 0 and semester 8 gives 7 × 9 / 7 = 9. Sorting by distance from it plus up to 2.99 of
    // noise takes nearby subjects first, but not strictly in order.
    const double center = double(semester - 1) * (kSubjectsPerFaculty - 1) / std::max(1, 2 * s.years - 1);
    std::array<std::pair<double, int>, kSubjectsPerFaculty> order;
    for (int i = 0; i < kSubjectsPerFaculty; ++i)
        order[size_t(i)] = {std::abs(i - center) + rng_.below(300) / 100.0, i};
    std::sort(order.begin(), order.end());
    const int profile = count - int(items.size());
    for (int k = 0; k < profile && k < kSubjectsPerFaculty; ++k) {
        const int i = order[size_t(k)].second;
        PlanItem item;
        item.discipline = facultyDisciplineIds_[size_t(s.faculty)][size_t(i)];
        item.kafedra = fac.kafedras[size_t(ft.subjects[i].kafedra)];
        item.lk = hours(75);
        item.pr = hours(65);
        item.lb = hours(50);
        // Keeps a subject that drew no hours at all with 36 hours of practice, so every plan item
        // gets some lessons.
        if (item.lk + item.pr + item.lb == 0)
            item.pr = 36;
        items.push_back(item);
    }
    return items;
}

void Generator::makePlans() {
    // Plans do not change from year to year; the years differ only in their rows' ids.
    for (Speciality& s : specialities_) {
        // Sized 2 × years + 1 so plan[sem] is indexed by semester number. Demands keep pointers
        // into these vectors, so plans must not change after this.
        s.plan.resize(size_t(2 * s.years + 1));
        for (int sem = 1; sem <= 2 * s.years; ++sem)
            s.plan[size_t(sem)] = semesterPlan(s, sem);
    }
}

void Generator::writePlans() {
    RowWriter plan(db_, QStringLiteral("educ_sh"),
                   {QStringLiteral("id_educ_sh"), QStringLiteral("id_speciality"), QStringLiteral("id_a_year"),
                    QStringLiteral("id_semester"), QStringLiteral("id_kafedra"), QStringLiteral("id_discipline"),
                    QStringLiteral("id_examination"), QStringLiteral("id_component"), QStringLiteral("id_kind"),
                    QStringLiteral("Krdt"), QStringLiteral("lk"), QStringLiteral("lb"), QStringLiteral("pr"),
                    QStringLiteral("seminar"), QStringLiteral("srs"), QStringLiteral("vsego")});
    int id = 0;
    for (const Speciality& s : specialities_) {
        for (const Year& y : years_) {
            // Every kept year repeats the whole plan, so the row count is the plan items of all
            // semesters times the years.
            for (int sem = 1; sem <= 2 * s.years; ++sem) {
                const auto& items = s.plan[size_t(sem)];
                for (size_t i = 0; i < items.size(); ++i) {
                    const PlanItem& it = items[i];
                    const bool general = std::find(generalDisciplineIds_.begin(), generalDisciplineIds_.end(),
                                                   it.discipline) != generalDisciplineIds_.end();
                    // Derived from the item so that every year's row of it looks the same.
                    const quint32 h = mix(quint32(it.discipline), quint32(s.id * 16 + sem));
                    const int exam = int(h % 3) + 1;
                    // General subjects are component 1 and kind 1; the others take component and
                    // kind from one roll of h, so component 2 always comes with kind 1 and
                    // component 3 with kind 2.
                    const int component = general ? 1 : (h % 10 < 7 ? 2 : 3);
                    const int kind = general ? 1 : (h % 10 < 7 ? 1 : 2);
                    // srs is 18, 36, 54 or 72 hours, and Krdt is total hours over 36: lk 36 + pr
                    // 18 + srs 54 gives 108 hours, 3 credits.
                    const int srs = 18 * int(1 + (h >> 8) % 4);
                    const int total = it.lk + it.lb + it.pr + srs;
                    plan.add({++id, s.id, y.id, sem, it.kafedra, it.discipline, exam, component, kind,
                              QVariant(total / 36.0), it.lk, it.lb, it.pr, 0, srs, total});
                }
            }
        }
    }
    plan.flush();
    progress(QStringLiteral("Учебные планы: строк %1.").arg(plan.total()));

    RowWriter extra(db_, QStringLiteral("SCHSpecialitySubject"),
                    {QStringLiteral("ID"), QStringLiteral("id_speciality"), QStringLiteral("id_discipline"),
                     QStringLiteral("id_kafedra")},
                    Values::Literal);
    int extraId = 0;
    for (const Speciality& s : specialities_) {
        // Practices go to the faculty's first two own departments.
        for (size_t p = 0; p < std::size(kPractices); ++p)
            extra.add({++extraId, s.id, practiceDisciplineIds_[p],
                       faculties_[size_t(s.faculty)].kafedras[size_t(kPractices[p].kafedra)]});
    }
    extra.flush();
}

void Generator::writeGroups() {
    RowWriter groups(db_, QStringLiteral("\"group\""),
                     {QStringLiteral("id_group"), QStringLiteral("p20"), QStringLiteral("p21"),
                      QStringLiteral("id_faculty"), QStringLiteral("id_f_educ"), QStringLiteral("id_com_gspe")});
    RowWriter courses(db_, QStringLiteral("g_r_y"),
                      {QStringLiteral("id_group"), QStringLiteral("id_rate"), QStringLiteral("id_a_year")},
                      Values::Literal, &groups);
    const int firstYear = years_.front().firstCalendarYear;
    const int lastYear = years_.back().firstCalendarYear;
    const int current = years_[size_t(currentYear_)].firstCalendarYear;

    for (int si = 0; si < int(specialities_.size()); ++si) {
        const Speciality& s = specialities_[size_t(si)];
        // The demo has only the groups studying this year; large loads every group of every year.
        const int from = (demo_ ? current : firstYear) - s.years + 1;
        const int to = demo_ ? current : lastYear;
        // A large load starts with the cohort whose last year of study is the first kept year, so
        // every kept year has all its courses, and goes up to the last kept year's entrants; the
        // demo keeps only the cohorts studying now.
        for (int admission = from; admission <= to; ++admission) {
            int n = 1;
            if (demo_) {
                n = !s.partTime && s.text == 0 ? 2 : 1;
            } else {
                const double wanted = groupsPerCohort_ * (s.partTime ? 0.5 : 1.0);
                // The fractional part of wanted is the chance of one extra group: 1.5 gives one or
                // two groups, each half the time.
                n = std::max(1, int(wanted) + (rng_.below(1000) < int((wanted - int(wanted)) * 1000) ? 1 : 0));
            }
            Cohort c;
            c.speciality = si;
            c.admission = admission;
            c.firstGroup = int(groups_.size());
            c.groupCount = n;
            // Lectures go to streams of up to four groups, sizes as even as they can be.
            const int streams = n == 4 && rng_.percent(50) ? 2 : (n + 3) / 4;
            // Four groups become two streams of two half the time; otherwise (n + 3) / 4 streams
            // of at most four, as even as possible: five groups give streams of 3 and 2, nine give
            // three of 3.
            for (int k = 0; k < streams; ++k)
                c.streamSizes.push_back(n / streams + (k < n % streams ? 1 : 0));
            for (int k = 1; k <= n; ++k) {
                const int id = int(groups_.size()) + 1;
                groups_.push_back({si, admission});
                // The name joins the speciality's short name, the last two digits of the admission
                // year and the group number: admission in a year ending in 07 gives "ИВТ-071" for
                // the first group.
                groups.add(
                    {id,
                     QStringLiteral("%1-%2%3").arg(s.shortName).arg(admission % 100, 2, 10, QLatin1Char('0')).arg(k),
                     admission, faculties_[size_t(s.faculty)].id, s.fEduc, s.comGspe});
                for (const Year& y : years_) {
                    const int course = y.firstCalendarYear - admission + 1;
                    // A g_r_y row only for the years the group studies, in courses 1 to its length
                    // and at most 5.
                    if (course >= 1 && course <= s.years && course <= 5)
                        courses.add({id, course, y.id});
                }
            }
            cohorts_.push_back(std::move(c));
        }
    }
    groups.flush();
    courses.flush();
    progress(QStringLiteral("Группы: %1.").arg(groups_.size()));
}

// How much teaching each department has, to share the teachers out.
std::vector<double> Generator::kafedraLoad() const {
    // A lecture counts 0.4 because a stream shares it, a practice 1 per group, a laboratory 2 for
    // the two subgroups, weighted by groups per cohort; only each department's share of the total
    // matters.
    std::vector<double> load(kafedras_.size(), 0.0);
    for (const Speciality& s : specialities_) {
        const double groups = demo_ ? 1.0 : groupsPerCohort_ * (s.partTime ? 0.5 : 1.0);
        for (int sem = 1; sem <= 2 * s.years; ++sem) {
            for (const PlanItem& it : s.plan[size_t(sem)]) {
                const double lessons = (it.lk > 0 ? 0.4 : 0.0) + (it.pr > 0 ? 1.0 : 0.0) + (it.lb > 0 ? 2.0 : 0.0);
                load[size_t(it.kafedra - 1)] += groups * lessons;
            }
        }
    }
    return load;
}

void Generator::writeTeachers() {
    RowWriter teachers(
        db_, QStringLiteral("teacher"),
        {QStringLiteral("id_teacher"), QStringLiteral("p26"), QStringLiteral("p27"), QStringLiteral("p28")});
    RowWriter jobs(db_, QStringLiteral("teacher_job"),
                   {QStringLiteral("id_job"), QStringLiteral("id_teacher"), QStringLiteral("id_kafedra"),
                    QStringLiteral("post"), QStringLiteral("id_base_over"), QStringLiteral("Num")},
                   Values::Bound, &teachers);
    auto post = [&]() {
        int roll = rng_.below(100);
        for (const PostText& p : kPosts) {
            if (roll < p.percent)
                return text(p.name);
            roll -= p.percent;
        }
        return text(kPosts[0].name);
    };

    const std::vector<double> load = kafedraLoad();
    double totalLoad = 0;
    for (double l : load)
        totalLoad += l;
    int jobId = 0;
    for (Kafedra& k : kafedras_) {
        // Teachers in proportion to the department's share of the load, at least two so
        // freeTeacher always has someone to try: with a target of 90 and a 5% share, lround(4.5)
        // gives 5.
        const int count =
            std::max(2, int(std::lround(teacherTarget_ * load[size_t(k.id - 1)] / std::max(1.0, totalLoad))));
        for (int i = 0; i < count; ++i) {
            const int id = ++teacherCount_;
            const bool female = rng_.percent(45);
            QString surname = text(kMaleSurnames[rng_.below(int(std::size(kMaleSurnames)))]);
            // "Островский" becomes "Островская", "Смирнов" "Смирнова".
            if (female)
                surname = surname.endsWith(QStringLiteral("ий")) ? surname.chopped(2) + QStringLiteral("ая")
                                                                 : surname + QStringLiteral("а");
            const QString name = female ? text(kFemaleNames[rng_.below(int(std::size(kFemaleNames)))])
                                        : text(kMaleNames[rng_.below(int(std::size(kMaleNames)))]);
            const PatronymicText& p = kPatronymics[rng_.below(int(std::size(kPatronymics)))];
            teachers.add({id, surname, name, text(female ? p.female : p.male)});
            // id_base_over 0 marks a teacher's main post; the extra posts below get 1.
            jobs.add({++jobId, id, k.id, post(), 0, 1});
            // Departments keep teacher indices, id − 1, which is what the occupancy vectors use.
            k.teachers.push_back(id - 1);
        }
    }
    // Some teachers also hold a part-time post in another department and teach there too.
    const int teacherCount = teacherCount_;
    // About 8% of teachers get a post in a department drawn at random; a draw that hits a
    // department they already work in gives them none.
    for (int t = 0; t < teacherCount; ++t) {
        if (!rng_.percent(8))
            continue;
        Kafedra& k = kafedras_[size_t(rng_.below(int(kafedras_.size())))];
        if (std::find(k.teachers.begin(), k.teachers.end(), t) != k.teachers.end())
            continue;
        jobs.add({++jobId, t + 1, k.id, post(), 1, 1});
        k.teachers.push_back(t);
    }
    teachers.flush();
    jobs.flush();
    progress(QStringLiteral("Преподаватели: %1.").arg(teacherCount_));
}

void Generator::writeBuildings() {
    RowWriter korpuses(db_, QStringLiteral("korpus"),
                       {QStringLiteral("id_korpus"), QStringLiteral("name_korpus"), QStringLiteral("adress")});
    for (int k = 0; k < korpusCount_; ++k)
        korpuses.add({k + 1, text(kKorpuses[k].name), text(kKorpuses[k].address)});
    korpuses.flush();

    RowWriter rooms(db_, QStringLiteral("Auditoriums"),
                    {QStringLiteral("id_auditorium"), QStringLiteral("id_korpus"), QStringLiteral("number"),
                     QStringLiteral("contain"), QStringLiteral("specific"), QStringLiteral("note"),
                     QStringLiteral("square"), QStringLiteral("id_faculty"), QStringLiteral("id_kafedra")});
    roomsByType_.assign(kRoomTypes, {});
    roomsByKorpus_.assign(size_t(korpusCount_), {});
    std::vector<int> perKorpus(size_t(korpusCount_), 0);
    for (int i = 0; i < roomTarget_; ++i) {
        const int annex = korpusCount_ - 1;
        // Round-robin over all buildings until the last one, the annex, holds kAnnexRooms rooms,
        // then over the others only. With four buildings the annex gets rooms 3, 7, … 63, and room
        // 64 goes to 64 % 3 = building 1.
        const int korpus = perKorpus[size_t(annex)] < kAnnexRooms ? i % korpusCount_ : i % annex;
        int roll = rng_.below(100);
        int type = 0;
        // Draws the kind by the percents: roll 0–14 lecture room, 15–54 practice room, 55–79
        // laboratory, 80–99 computer class.
        while (type < kRoomTypes - 1 && roll >= kRoomTypePercent[type])
            roll -= kRoomTypePercent[type++];
        // Every building gets one of each kind first, so that no kind is missing anywhere.
        if (i < korpusCount_ * kRoomTypes)
            type = i / korpusCount_;
        // n counts rooms within the building, twenty per floor: n 0 gives 101, 19 gives 120, 20
        // gives 201.
        const int n = perKorpus[size_t(korpus)]++;
        const int number = (1 + n / 20) * 100 + n % 20 + 1;
        // Rooms of the first building carry bare numbers, the others a building prefix: the first
        // room of the third building is "3-101".
        const QString label =
            korpus == 0 ? QString::number(number) : QStringLiteral("%1-%2").arg(korpus + 1).arg(number);
        int seats = 0;
        QVariant specific;
        switch (RoomType(type)) {
            case kLectureRoom:
                seats = rng_.between(60, 150);
                specific = 1;
                break;
            case kPracticeRoom:
                seats = rng_.between(24, 36);
                if (rng_.percent(30))
                    specific = 2;
                break;
            case kLaboratory:
                seats = rng_.between(12, 20);
                specific = 4;
                break;
            default:
                seats = rng_.between(15, 25);
                specific = 3;
                break;
        }
        // Rooms of a faculty's home building belong to it; laboratories also to a department.
        QVariant facultyId;
        QVariant kafedraId;
        // The first faculty whose home this building is owns its non-lecture rooms; lecture rooms
        // stay shared. A laboratory's department cycles through the faculty's three own
        // departments by n.
        for (const Faculty& f : faculties_) {
            if (f.homeKorpus == korpus && type != kLectureRoom) {
                facultyId = f.id;
                if (type == kLaboratory)
                    kafedraId = f.kafedras[size_t(n % kSpecialitiesPerFaculty)];
                break;
            }
        }
        const int index = int(rooms_.size());
        rooms_.push_back({korpus, RoomType(type)});
        roomsByType_[size_t(type)].push_back(index);
        roomsByKorpus_[size_t(korpus)][size_t(type)].push_back(index);
        // Area is 1.8 per seat; the note is the kind's text.
        rooms.add({index + 1, korpus + 1, label, seats, specific, text(kRoomTypeNotes[type]), QVariant(seats * 1.8),
                   facultyId, kafedraId});
    }
    rooms.flush();
    progress(QStringLiteral("Корпуса: %1, аудитории: %2.").arg(korpusCount_).arg(rooms_.size()));
}

// The kinds of auditory the reference windows offer; every auditory gets the kind of its room.
void Generator::writeBuildingRegister() {
    // Type ids are RoomType + 1, and each auditory is matched to its type through the note
    // writeBuildings gave it.
    RowWriter types(db_, QStringLiteral("bAuditoryType"), {QStringLiteral("ID"), QStringLiteral("AuditoryType")});
    for (int t = 0; t < kRoomTypes; ++t)
        types.add({t + 1, text(kRoomTypeNames[t])});
    types.flush();
    for (int t = 0; t < kRoomTypes; ++t)
        exec(db_, QStringLiteral("UPDATE Auditoriums SET AuditoryTypeID = ? WHERE note = ?"), {t + 1, text(kRoomTypeNotes[t])});
}

// ---------------------------------------------------------------------------
// Lessons
// ---------------------------------------------------------------------------

QString Generator::termName(const Term& t) const {
    const Year& y = year(t);
    return QStringLiteral("%1-%2, %3 семестр")
        .arg(y.firstCalendarYear)
        .arg(y.firstCalendarYear + 1)
        .arg(t.autumn ? QStringLiteral("осенний") : QStringLiteral("весенний"));
}

void Generator::writeLessons() {
    // Lesson rows hold integers and nulls only, so they are written as literals.
    lessonWriter_ = std::make_unique<RowWriter>(
        db_, QStringLiteral("SCHSchedule"),
        QStringList{QStringLiteral("ID"), QStringLiteral("AcadYearID"), QStringLiteral("IsSemestrAutumn"),
                    QStringLiteral("WeekDayID"), QStringLiteral("PairNumber"), QStringLiteral("SubGroup"),
                    QStringLiteral("EveryWeek"), QStringLiteral("StudyTypeID"), QStringLiteral("SubjectID"),
                    QStringLiteral("KafedraID"), QStringLiteral("EmployeeID"), QStringLiteral("EmployeeID2"),
                    QStringLiteral("AuditoryID"), QStringLiteral("beg_nedeli"), QStringLiteral("end_nedeli"),
                    QStringLiteral("id_time")},
        Values::Literal);
    // Group links name the lesson writer as parent and send 1000 rows at a time, so the lessons
    // they refer to always go first.
    lessonGroupWriter_ = std::make_unique<RowWriter>(
        db_, QStringLiteral("SCHScheduleGroups"), QStringList{QStringLiteral("ScheduleID"), QStringLiteral("GroupID")},
        Values::Literal, lessonWriter_.get(), 1000);
    // Column 3 is left empty; dayOffWriter puts each table's own entity column there.
    const QStringList dayOffColumns{
        QStringLiteral("ID"),        QStringLiteral("AcadYearID"), QStringLiteral("IsSemestrAutumn"), QString(),
        QStringLiteral("WeekDayID"), QStringLiteral("PairNumber")};
    auto dayOffWriter = [&](const QString& table, const QString& entityColumn) {
        QStringList columns = dayOffColumns;
        columns[3] = entityColumn;
        return std::make_unique<RowWriter>(db_, table, columns, Values::Literal);
    };
    dayOffTeacherWriter_ = dayOffWriter(QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"));
    dayOffGroupWriter_ = dayOffWriter(QStringLiteral("SCHDayOffGroups"), QStringLiteral("GroupID"));
    dayOffRoomWriter_ = dayOffWriter(QStringLiteral("SCHDayOffAuditories"), QStringLiteral("AuditoryID"));

    std::vector<Term> terms;
    for (int y = 0; y < int(years_.size()); ++y) {
        // The demo fills only the current year's two terms; large loads every kept year.
        if (demo_ && y != currentYear_)
            continue;
        terms.push_back({y, true});
        terms.push_back({y, false});
    }
    // The demo aims at kDemoLessonsPerTerm per term, a large load at the requested total.
    const int target = demo_ ? kDemoLessonsPerTerm * int(terms.size()) : options_.lessons;
    const int maxRounds = demo_ ? 1 : 4;

    for (size_t i = 0; i < terms.size(); ++i) {
        const Term& t = terms[i];
        clearOccupancy();
        writeDayOffs(t);
        const int termsLeft = int(terms.size() - i);
        // The lessons still missing are spread over the terms left, rounding up: 100000 over 20
        // terms asks 5000 of the first; if it places 4800, the second asks ceil(95200 / 19) =
        // 5011.
        int wanted = (target - lessonCount_ + termsLeft - 1) / termsLeft;
        const std::vector<int> cohorts = activeCohorts(t);
        const int lessonsBefore = lessonCount_;
        const int unplacedBefore = unplaced_;
        // Each round adds further, shorter lessons; a term stops after maxRounds or once it has
        // what it wants.
        for (int round = 1; round <= maxRounds && wanted > 0; ++round)
            wanted -= placeRound(cohorts, t, round, wanted);
        // The semester's own count first: a running total alone reads as the semester's.
        QString line = QStringLiteral("Занятия %1: в семестре %2").arg(termName(t)).arg(lessonCount_ - lessonsBefore);
        if (unplaced_ > unplacedBefore)
            line += QStringLiteral(" (не нашлось места для %1)").arg(unplaced_ - unplacedBefore);
        line += QStringLiteral(", всего записано %1 из %2.").arg(lessonCount_).arg(target);
        progress(line);
    }
    // Flushing the group links sends any buffered lessons before them.
    lessonGroupWriter_->flush();
    lessonWriter_->flush();
    // The few dates go in afterwards, so that the lesson statements stay integers only.
    for (const auto& [id, date] : datedLessons_)
        exec(db_, QStringLiteral("UPDATE SCHSchedule SET Sh_Date = ? WHERE ID = ?"),
             {date.toString(QStringLiteral("yyyy-MM-dd 00:00:00")), id});
    // Day-off writers have no parent; the teachers, groups and rooms they refer to were written by
    // earlier steps.
    dayOffTeacherWriter_->flush();
    dayOffGroupWriter_->flush();
    dayOffRoomWriter_->flush();
}

void Generator::clearOccupancy() {
    // Lessons only clash within a term, so each term starts with empty occupancy, before
    // writeDayOffs marks its non-working slots.
    groupBusy_.assign(groups_.size() * kSlots, 0);
    teacherBusy_.assign(size_t(teacherCount_) * kSlots, 0);
    roomBusy_.assign(rooms_.size() * kSlots, 0);
}

void Generator::addDayOff(RowWriter& w, const Term& t, int entityId, int day, int firstPair, int lastPair,
                          std::vector<quint8>& busy, int entity) {
    for (int pair = firstPair; pair <= lastPair; ++pair) {
        // Ids continue from the writer's row count, so they stay unique across terms; every pair
        // of the range is its own row.
        w.add({int(w.total()) + 1, year(t).id, t.autumn ? 1 : 0, entityId, day, pair});
        // Slot (day − 1) × 8 + pair − 1: day 6, pairs 1–6 are slots 40 to 45. 0xFF blocks every
        // cell and both subgroups.
        busy[size_t(entity) * kSlots + size_t((day - 1) * kPairsUsed + pair - 1)] = 0xFF;
    }
}

// Non-working slots: a teacher's free day, a group's military training day, a room closed for
// maintenance. They are marked busy before any lesson of the term is placed.
void Generator::writeDayOffs(const Term& t) {
    const Year& y = year(t);
    // The first full-time group of faculty index faculty in the given course this year, or −1 when
    // there is none.
    auto groupOfCourse = [&](int course, int faculty) {
        for (int g = 0; g < int(groups_.size()); ++g) {
            const Speciality& s = specialities_[size_t(groups_[size_t(g)].speciality)];
            if (courseOf(groups_[size_t(g)], y) == course && s.faculty == faculty && !s.partTime)
                return g;
        }
        return -1;
    };
    if (demo_) {
        // front() is never called on an empty list: writeTeachers gives every department at least
        // two teachers.
        const int linguist = kafedras_[size_t(generalKafedraIds_[kLanguagesKafedra] - 1)].teachers.front();
        addDayOff(*dayOffTeacherWriter_, t, linguist + 1, 6, 1, 6, teacherBusy_, linguist);
        if (t.autumn) {
            const int programmer = kafedras_[size_t(faculties_[0].kafedras[0] - 1)].teachers.front();
            addDayOff(*dayOffTeacherWriter_, t, programmer + 1, 1, 1, 2, teacherBusy_, programmer);
        }
        if (const int g = groupOfCourse(3, 0); g >= 0)
            addDayOff(*dayOffGroupWriter_, t, g + 1, 3, 1, 6, groupBusy_, g);
        if (const int g = groupOfCourse(1, 3); g >= 0 && !t.autumn)
            addDayOff(*dayOffGroupWriter_, t, g + 1, 6, 4, 6, groupBusy_, g);
        // Rooms at index 0 and 3, ids 1 and 4, which the demo's 64 rooms always include.
        if (t.autumn)
            addDayOff(*dayOffRoomWriter_, t, 1, 5, 5, 6, roomBusy_, 0);
        else
            addDayOff(*dayOffRoomWriter_, t, 4, 6, 1, 6, roomBusy_, 3);
        return;
    }
    // Large loads: about 1% of teachers lose pairs 1–6 of day 6, 5% of third-course groups all of
    // day 4, and one room in 200 pairs 5–6 of day 5.
    for (int teacher = 0; teacher < teacherCount_; ++teacher) {
        if (rng_.percent(1))
            addDayOff(*dayOffTeacherWriter_, t, teacher + 1, 6, 1, 6, teacherBusy_, teacher);
    }
    for (int g = 0; g < int(groups_.size()); ++g) {
        if (courseOf(groups_[size_t(g)], y) == 3 && rng_.percent(5))
            addDayOff(*dayOffGroupWriter_, t, g + 1, 4, 1, 6, groupBusy_, g);
    }
    for (int r = 0; r < int(rooms_.size()); ++r) {
        if (rng_.below(200) == 0)
            addDayOff(*dayOffRoomWriter_, t, r + 1, 5, 5, 6, roomBusy_, r);
    }
}

// Cohorts studying in the term's year: course 1 up to the speciality's length, capped at 5 as the
// g_r_y rows are.
std::vector<int> Generator::activeCohorts(const Term& t) const {
    std::vector<int> out;
    for (int c = 0; c < int(cohorts_.size()); ++c) {
        const Cohort& co = cohorts_[size_t(c)];
        const int course = year(t).firstCalendarYear - co.admission + 1;
        if (course >= 1 && course <= specialities_[size_t(co.speciality)].years && course <= 5)
            out.push_back(c);
    }
    return out;
}

// Round 1 follows the plan's hours (36 hours a term: every week; 18: every other week or half
// the term). Later rounds add further, shorter lessons until a large load reaches its size.
void Generator::chooseWeeks(int round, int hours, int& parity, int& half) {
    // Round 1 with 36 hours: every week all term, four cells. Otherwise rounds 1–2 give alternate
    // weeks all term 60% of the time, else every week in one half, two cells either way. Later
    // rounds give alternate weeks in one half, one cell.
    if (round == 1 && hours >= 36) {
        parity = 0;
        half = 0;
    } else if (round <= 2) {
        if (rng_.percent(60)) {
            parity = rng_.between(1, 2);
            half = 0;
        } else {
            parity = 0;
            half = rng_.between(1, 2);
        }
    } else {
        parity = rng_.between(1, 2);
        half = rng_.between(1, 2);
    }
}

void Generator::cohortDemands(int cohort, const Term& t, int round, std::vector<Demand>& out) {
    const Cohort& c = cohorts_[size_t(cohort)];
    const Speciality& s = specialities_[size_t(c.speciality)];
    const int course = year(t).firstCalendarYear - c.admission + 1;
    // Course 2 has semesters 3 in autumn and 4 in spring.
    const int semester = t.autumn ? 2 * course - 1 : 2 * course;
    for (const PlanItem& it : s.plan[size_t(semester)]) {
        Demand d;
        d.cohort = cohort;
        d.item = &it;
        // Lectures only in rounds 1 and 2, one demand per stream, each covering that stream's
        // consecutive groups.
        if (it.lk > 0 && round <= 2) {
            int first = c.firstGroup;
            for (int size : c.streamSizes) {
                d.studyType = kLecture;
                d.firstGroup = first;
                d.groupCount = size;
                d.subGroup = 0;
                chooseWeeks(round, it.lk, d.parity, d.half);
                out.push_back(d);
                first += size;
            }
        }
        // Practices and laboratories are demanded per group in every round.
        for (int g = c.firstGroup; g < c.firstGroup + c.groupCount; ++g) {
            d.firstGroup = g;
            d.groupCount = 1;
            if (it.pr > 0) {
                d.studyType = kPractice;
                d.subGroup = 0;
                chooseWeeks(round, it.pr, d.parity, d.half);
                out.push_back(d);
            }
            if (it.lb > 0) {
                // The subgroups take turns: the second one has the weeks the first one has not.
                d.studyType = kLab;
                d.subGroup = 1;
                chooseWeeks(round, it.lb, d.parity, d.half);
                out.push_back(d);
                d.subGroup = 2;
                // Subgroup 1 on odd weeks leaves subgroup 2 the even ones, weeks 1–8 leave it
                // 9–16. When subgroup 1 meets every week all term, subgroup 2 gets the same weeks:
                // its own subgroup bit lets it share the group's slot, but it then needs another
                // teacher and room.
                if (d.parity != 0)
                    d.parity = 3 - d.parity;
                else if (d.half != 0)
                    d.half = 3 - d.half;
                out.push_back(d);
            }
        }
    }
}

// Places one round's lessons of every cohort, taking the cohorts in turns so that a round cut
// short by the wanted count leaves every group with a share. Returns the lessons placed.
int Generator::placeRound(const std::vector<int>& cohorts, const Term& t, int round, int wanted) {
    // All demands of the round are built first, so chooseWeeks' draws come before any placement.
    std::vector<std::vector<Demand>> lists(cohorts.size());
    for (size_t i = 0; i < cohorts.size(); ++i)
        cohortDemands(cohorts[i], t, round, lists[i]);
    std::vector<size_t> order(cohorts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The shuffled order of cohorts stays the same for every pass of the round.
    rng_.shuffle(order);

    int placed = 0;
    std::vector<size_t> next(cohorts.size(), 0);
    bool any = true;
    // Ends when a whole pass finds every list used up, or once enough lessons are placed.
    while (any && placed < wanted) {
        any = false;
        for (size_t i : order) {
            const auto& list = lists[i];
            // A cohort takes as many demands per pass as it has groups, so big cohorts keep pace
            // with small ones: cohorts of 2 and 1 groups take 2 and 1 demands a pass.
            const int turn = cohorts_[size_t(cohorts[i])].groupCount;
            for (int k = 0; k < turn && next[i] < list.size() && placed < wanted; ++k) {
                any = true;
                // A demand that finds no slot is dropped for good and counted in unplaced_; it
                // does not count towards wanted.
                if (place(list[next[i]++], t))
                    ++placed;
                else
                    ++unplaced_;
            }
        }
    }
    return placed;
}

// Slots in the order they are tried: morning pairs first for full-time groups, evening pairs
// first for part-time ones; pairs 7 and 8 only when the day is otherwise full.
void Generator::slotOrder(bool evening, std::array<int, kSlots>& order) {
    // Each row is a first and last pair. Full-time: 1–3, 4, 5–6, 7–8; part-time: 5–8, 3–4, 1–2,
    // with an empty fourth row. Both cover 8 pairs × 6 days = 48 slots, filling order completely.
    static const int kFullTimeTiers[][3] = {{1, 3, 0}, {4, 4, 0}, {5, 6, 0}, {7, 8, 0}};
    static const int kPartTimeTiers[][3] = {{5, 8, 0}, {3, 4, 0}, {1, 2, 0}, {0, -1, 0}};
    const auto& tiers = evening ? kPartTimeTiers : kFullTimeTiers;
    int n = 0;
    for (const auto& tier : tiers) {
        const int start = n;
        for (int pair = tier[0]; pair <= tier[1]; ++pair)
            for (int day = 1; day <= kDays; ++day)
                order[size_t(n++)] = (day - 1) * kPairsUsed + pair - 1;
        // Shuffles within a tier only: every day's pairs 1–3 come before any pair 4, in random
        // order among themselves.
        rng_.shuffle(order.data() + start, n - start);
    }
}

// Starts at preferred modulo the department's size and tries at most 32 teachers in turn, so one
// group's subject tends to get the same teacher; except skips the first teacher when a second is
// wanted. Departments have at least two teachers, so n is never zero.
int Generator::freeTeacher(int kafedra, int slot, quint8 cells, quint32 preferred, int except) {
    const std::vector<int>& list = kafedras_[size_t(kafedra - 1)].teachers;
    const int n = int(list.size());
    const int tries = std::min(n, 32);
    for (int i = 0; i < tries; ++i) {
        const int t = list[size_t((preferred + quint32(i)) % quint32(n))];
        if (t != except && !(teacherBusy_[size_t(t) * kSlots + size_t(slot)] & cells))
            return t;
    }
    return -1;
}

// Three pools in order: rooms of the kind in the faculty's home building, rooms of the kind
// anywhere, rooms of the fallback kind. Each is tried from a random start for at most 12 rooms, an
// empty one is skipped, and −1 makes place try its next slot.
int Generator::freeRoom(RoomType type, int korpus, int slot, quint8 cells) {
    const std::vector<int>* pools[] = {&roomsByKorpus_[size_t(korpus)][size_t(type)], &roomsByType_[size_t(type)],
                                       &roomsByType_[size_t(kRoomFallback[type])]};
    for (const std::vector<int>* pool : pools) {
        const int n = int(pool->size());
        if (n == 0)
            continue;
        const int start = rng_.below(n);
        const int tries = std::min(n, 12);
        for (int i = 0; i < tries; ++i) {
            const int r = (*pool)[size_t((start + i) % n)];
            if (!(roomBusy_[size_t(r) * kSlots + size_t(slot)] & cells))
                return r;
        }
    }
    return -1;
}

bool Generator::place(const Demand& d, const Term& t) {
    const Speciality& s = specialities_[size_t(cohorts_[size_t(d.cohort)].speciality)];
    const quint8 cells = cellMask(d.parity, d.half);
    const quint8 gmask = groupMask(cells, d.subGroup);
    // Drawn once per demand, not per slot: a lesson chosen to have no teacher has none whatever
    // slot it gets.
    const bool noTeacher = rng_.percent(2);  // a vacancy not filled yet
    const bool noRoom = rng_.percent(3);     // held off the campus
    const bool secondTeacher = d.studyType == kLab && rng_.percent(10);
    // Laboratories of technical faculties go to laboratories, those of the others to computer
    // classes.
    const RoomType roomType = d.studyType == kLecture ? kLectureRoom
                              : d.studyType == kPractice
                                  ? kPracticeRoom
                                  : (kFaculties[s.faculty].technical ? kLaboratory : kComputerRoom);
    // The teacher a group would have for this subject; colleagues stand in when busy.
    const quint32 preferred = mix(quint32(d.firstGroup), quint32(d.item->discipline * 4 + d.studyType));

    std::array<int, kSlots> order;
    slotOrder(s.partTime, order);
    // The first slot in order where the groups, a teacher and a room are all free wins; the demand
    // fails only when no slot is left.
    for (int slot : order) {
        bool groupsFree = true;
        for (int g = d.firstGroup; g < d.firstGroup + d.groupCount && groupsFree; ++g)
            groupsFree = !(groupBusy_[size_t(g) * kSlots + size_t(slot)] & gmask);
        if (!groupsFree)
            continue;
        int teacher = -1;
        if (!noTeacher) {
            teacher = freeTeacher(d.item->kafedra, slot, cells, preferred, -1);
            if (teacher < 0)
                continue;
        }
        int room = -1;
        if (!noRoom) {
            room = freeRoom(roomType, faculties_[size_t(s.faculty)].homeKorpus, slot, cells);
            if (room < 0)
                continue;
        }
        // The second teacher is sought only once the slot is settled; when none is free the lesson
        // is still placed with one.
        const int teacher2 =
            secondTeacher && teacher >= 0 ? freeTeacher(d.item->kafedra, slot, cells, preferred + 1, teacher) : -1;
        // Marked before writing, so the term's later demands see this lesson.
        for (int g = d.firstGroup; g < d.firstGroup + d.groupCount; ++g)
            groupBusy_[size_t(g) * kSlots + size_t(slot)] |= gmask;
        for (int tt : {teacher, teacher2})
            if (tt >= 0)
                teacherBusy_[size_t(tt) * kSlots + size_t(slot)] |= cells;
        if (room >= 0)
            roomBusy_[size_t(room) * kSlots + size_t(slot)] |= cells;
        writeLesson(d, t, slot, teacher, teacher2, room);
        return true;
    }
    return false;
}

// The date of the lesson's first meeting, for the few lessons that carry one.
QDate Generator::lessonDate(const Term& t, int day, int parity, int half) const {
    // Counts from the Monday of the week holding the first of September, or in spring the ninth of
    // February. The half's first week moves on by one when its parity is wrong: even weeks all
    // term start in week 2, odd weeks of the second half in week 9, so parity 2, half 0, day 3
    // gives that Monday plus 9 days.
    const int y = year(t).firstCalendarYear;
    QDate start = t.autumn ? QDate(y, 9, 1) : QDate(y + 1, 2, 9);
    start = start.addDays(1 - start.dayOfWeek());
    int week = firstWeek(half);
    if ((parity == 1 && week % 2 == 0) || (parity == 2 && week % 2 == 1))
        ++week;
    return start.addDays((week - 1) * 7 + day - 1);
}

void Generator::writeLesson(const Demand& d, const Term& t, int slot, int teacher, int teacher2, int room) {
    const int id = ++lessonCount_;
    // Slot 19 gives day 3, pair 4.
    const int day = slot / kPairsUsed + 1;
    const int pair = slot % kPairsUsed + 1;
    QVariant idTime;
    // About 2% of lessons name their pair in id_time; the rest leave it NULL.
    if (rng_.percent(2))
        idTime = pair;
    // About 5 lessons in 1000 get a date, written by writeLessons afterwards.
    if (rng_.perMille(5))
        datedLessons_.push_back({id, lessonDate(t, day, d.parity, d.half)});
    // A missing teacher, second teacher or room has index −1, so it is written as 0.
    lessonWriter_->add({id, year(t).id, t.autumn ? 1 : 0, day, pair, d.subGroup, d.parity, d.studyType,
                        d.item->discipline, d.item->kafedra, teacher + 1, teacher2 + 1, room + 1, firstWeek(d.half),
                        lastWeek(d.half), idTime});
    for (int g = d.firstGroup; g < d.firstGroup + d.groupCount; ++g)
        lessonGroupWriter_->add({id, g + 1});
    // Counted for the summary: lessons shared by several groups, and subgroup lessons.
    if (d.groupCount > 1)
        ++streamLessons_;
    if (d.subGroup != 0)
        ++subgroupLessons_;
}

// Ids were given explicitly; PostgreSQL's identity columns must go on from the largest.
void Generator::advanceSequences() {
    // table is the name as SQL writes it, so "group" keeps its quotes; sequence is the text
    // pg_get_serial_sequence reads as an identifier, in lower case because PostgreSQL folds
    // unquoted names to lower case.
    struct Identity {
        const char* table;     // as written in SQL
        const char* sequence;  // table argument of pg_get_serial_sequence
        const char* column;
    };
    static const Identity kIdentities[] = {
        {"a_year", "a_year", "id_a_year"},
        {"faculty", "faculty", "id_faculty"},
        {"kafedra", "kafedra", "id_kafedra"},
        {"f_educ", "f_educ", "id_f_educ"},
        {"direction", "direction", "id_direction"},
        {"speciality", "speciality", "id_speciality"},
        {"com_gspe", "com_gspe", "id_com_gspe"},
        {"\"group\"", "\"group\"", "id_group"},
        {"discipline", "discipline", "id_discipline"},
        {"examination", "examination", "id_examination"},
        {"component", "component", "id_component"},
        {"kind", "kind", "id_kind"},
        {"educ_sh", "educ_sh", "id_educ_sh"},
        {"teacher", "teacher", "id_teacher"},
        {"teacher_job", "teacher_job", "id_job"},
        {"korpus", "korpus", "id_korpus"},
        {"Specifics", "specifics", "id_specifics"},
        {"Auditoriums", "auditoriums", "id_auditorium"},
        {"SCHTime", "schtime", "id_time"},
        {"SCHSchedule", "schschedule", "id"},
        {"SCHDayOffEmployees", "schdayoffemployees", "id"},
        {"SCHDayOffGroups", "schdayoffgroups", "id"},
        {"SCHDayOffAuditories", "schdayoffauditories", "id"},
        {"SCHSpecialitySubject", "schspecialitysubject", "id"},
        {"bAuditoryType", "bauditorytype", "id"},
    };
    for (const Identity& i : kIdentities) {
        // Sets each sequence to the largest id written, so the next id a sequence gives is one
        // above it.
        exec(db_, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), (SELECT MAX(%2) FROM %3))")
                      .arg(QLatin1String(i.sequence), QLatin1String(i.column), QLatin1String(i.table)));
    }
}

}  // namespace

// A fresh Generator per call, so its random stream starts from options.seed each time.
DemoSummary load(const QSqlDatabase& db, const DemoOptions& options) {
    Generator generator(db, options);
    return generator.run();
}

}  // namespace tt::demo
