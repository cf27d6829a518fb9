/* The shared library the foreign-function tests call: one small function for each argument
   and return kind, packed structs read and written by address, a struct returned by
   address, and pointers compared whole (so a pointer cut to 32 bits shows). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

int32_t add_ints(int32_t a, int32_t b) { return a + b; }

int32_t increment(int32_t n) { return n + 1; }

int32_t sum_sixteen(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                    int32_t a7, int32_t a8, int32_t a9, int32_t a10, int32_t a11, int32_t a12,
                    int32_t a13, int32_t a14, int32_t a15, int32_t a16) {
    return a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + 9 * a9 +
           10 * a10 + 11 * a11 + 12 * a12 + 13 * a13 + 14 * a14 + 15 * a15 + 16 * a16;
}

unsigned char next_char(unsigned char c) { return (unsigned char)(c + 1); }

int32_t logic_not(int32_t flag) { return !flag; }

int32_t string_length(const char* text) { return text ? (int32_t)strlen(text) : -1; }

const char* string_echo(const char* text) { return text; }

const char* string_null(void) { return NULL; }

/* Writes the text upper-cased into the caller's buffer, in place. */
void string_upper_in_place(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = (char)(*text - 32);
}

double scale(double x, double factor) { return x * factor; }

double half_of(int32_t n) { return n / 2.0; }

int32_t mixed(unsigned char c, double d, int32_t i, const char* s) {
    return (int32_t)c + (int32_t)(d * 10) + i + (int32_t)strlen(s);
}

static int32_t calls_seen;
void count_call(void) { ++calls_seen; }
int32_t calls_counted(void) { return calls_seen; }

#pragma pack(push, 1)
struct Sample {
    char tag;
    int32_t number;
    double ratio;
    int32_t flag;
    int32_t x;
    int32_t y;
};

struct Node {
    int32_t value;
    const char* name;
    struct Node* next;
};
#pragma pack(pop)

int32_t sample_size(void) { return (int32_t)sizeof(struct Sample); }

/* The fields as text, so that a test sees exactly what C reads at each offset. */
const char* sample_describe(const struct Sample* s) {
    static char text[200];
    snprintf(text, sizeof text, "%c %d %.3f %d %d %d", s->tag, s->number, s->ratio, s->flag, s->x,
             s->y);
    return text;
}

void sample_double_in_place(struct Sample* s) {
    s->number *= 2;
    s->ratio *= 2;
    s->x *= 2;
    s->y *= 2;
}

/* Returns the address of a struct this library owns; each call changes its contents. */
struct Sample* sample_make(int32_t n) {
    static struct Sample made;
    made.tag = 'm';
    made.number = n;
    made.ratio = n / 4.0;
    made.flag = n % 2;
    made.x = -n;
    made.y = n * 100;
    return &made;
}

/* Sums the values along a chain of nodes and joins their names. */
int32_t node_chain_sum(const struct Node* node) {
    int32_t sum = 0;
    for (; node; node = node->next) sum += node->value;
    return sum;
}

const char* node_names(const struct Node* node) {
    static char text[200];
    text[0] = 0;
    for (; node; node = node->next) {
        strncat(text, node->name ? node->name : "(null)", sizeof text - strlen(text) - 2);
        if (node->next) strcat(text, ",");
    }
    return text;
}

/* 1 when both addresses are the same whole 64-bit pointer. */
int32_t same_address(const void* a, const void* b) { return a == b; }
