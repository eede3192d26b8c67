/* Writes a book from a dump of dump_book.py with libxlsxwriter (constant-memory mode: rows are
 * written in order and flushed as they go, its fastest and leanest way).
 *
 *     write_xlsxwriter DUMP.txt OUT.xlsx */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <xlsxwriter.h>

/* A line whose first field is S opens a sheet; any other line is one row: its number, then column,
   kind and text for each cell, all split by tabs. */
int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s DUMP.txt OUT.xlsx\n", argv[0]);
        return 2;
    }
    FILE *in = fopen(argv[1], "r");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
    lxw_workbook *book = workbook_new_opt(argv[2], &options);
    lxw_worksheet *sheet = NULL;
    char *line = NULL;
    size_t cap = 0;
    ssize_t len;
    char **fields = NULL;
    size_t fieldCap = 0;
    while ((len = getline(&line, &cap, in)) > 0) {
        if (line[len - 1] == '\n')
            line[--len] = '\0';
        /* Split at every tab, keeping empty fields (an empty text). */
        size_t n = 0;
        for (char *p = line;;) {
            /* The array is kept between lines and doubles from 512 when full. Its entries point
               into the line buffer, so they hold only until the next getline. */
            if (n == fieldCap) {
                fieldCap = fieldCap ? fieldCap * 2 : 512;
                fields = realloc(fields, fieldCap * sizeof *fields);
            }
            fields[n++] = p;
            char *tab = strchr(p, '\t');
            if (!tab)
                break;
            *tab = '\0';
            p = tab + 1;
        }
        if (strcmp(fields[0], "S") == 0) {
            sheet = workbook_add_worksheet(book, n > 1 ? fields[1] : NULL);
            continue;
        }
        if (!sheet)
            return 1;
        /* The dump counts rows and columns from 1, the library from 0: row 3, column 2 goes to
           indexes 2 and 1. */
        const lxw_row_t row = (lxw_row_t)(atol(fields[0]) - 1);
        /* With n = 7 the loop takes the cells at i = 1 and 4; an incomplete group at the end is
           dropped. */
        for (size_t i = 1; i + 2 < n; i += 3) {
            const lxw_col_t c = (lxw_col_t)(atoi(fields[i]) - 1);
            const char kind = fields[i + 1][0];
            const char *text = fields[i + 2];
            if (kind == 'n')
                worksheet_write_number(sheet, row, c, strtod(text, NULL), NULL);
            else if (kind == 'f')
                worksheet_write_formula(sheet, row, c, text, NULL);
            else
                worksheet_write_string(sheet, row, c, text, NULL);
        }
    }
    free(fields);
    free(line);
    fclose(in);
    /* Closing assembles the file and frees the book, so a failure to write it shows up here. */
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
