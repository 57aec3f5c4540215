// Whole programs of the kind the old books printed, run from scripted input
// to their end: the transcript (the lines read echoed) is exact.
#include <gtest/gtest.h>

#include "run_classic.h"

namespace {

struct Program {
    const char *name;
    const char *what;
    const char *source;
    const char *input;
    const char *transcript;
};

const Program kPrograms[] = {
    {"guess", "a number-guessing game: a seed from the player, two rounds, both endings",
     R"x(10 REM *** GUESS MY NUMBER ***
20 PRINT TAB(10); "GUESS MY NUMBER"
30 PRINT
40 INPUT "PICK A LUCKY NUMBER (1-9)"; L
50 IF L < 1 OR L > 9 THEN PRINT "1 TO 9, PLEASE": GOTO 40
60 X = RND(-L)
70 N = INT(100 * RND(1)) + 1
80 G = 0
90 PRINT "I'M THINKING OF A NUMBER FROM 1 TO 100."
100 INPUT "YOUR GUESS"; A
110 G = G + 1
120 IF A = N THEN 170
130 IF A < N THEN PRINT "TOO LOW."
140 IF A > N THEN PRINT "TOO HIGH."
150 IF G < 7 THEN 100
160 PRINT "OUT OF GUESSES. IT WAS"; N: GOTO 180
170 PRINT "YOU GOT IT IN"; G; "GUESSES!"
180 INPUT "PLAY AGAIN (Y/N)"; Y$
190 IF LEFT$(Y$, 1) = "Y" THEN 70
200 PRINT "SO LONG."
210 END
)x",
     R"x(0
3
50
25
12
18
21
20
YES
50
25
12
18
21
23
24
N
)x",
     R"x(          GUESS MY NUMBER

PICK A LUCKY NUMBER (1-9)? 0
1 TO 9, PLEASE
PICK A LUCKY NUMBER (1-9)? 3
I'M THINKING OF A NUMBER FROM 1 TO 100.
YOUR GUESS? 50
TOO HIGH.
YOUR GUESS? 25
TOO HIGH.
YOUR GUESS? 12
TOO LOW.
YOUR GUESS? 18
TOO LOW.
YOUR GUESS? 21
TOO HIGH.
YOUR GUESS? 20
YOU GOT IT IN 6 GUESSES!
PLAY AGAIN (Y/N)? YES
I'M THINKING OF A NUMBER FROM 1 TO 100.
YOUR GUESS? 50
TOO HIGH.
YOUR GUESS? 25
TOO HIGH.
YOUR GUESS? 12
TOO LOW.
YOUR GUESS? 18
TOO LOW.
YOUR GUESS? 21
TOO LOW.
YOUR GUESS? 23
TOO HIGH.
YOUR GUESS? 24
TOO HIGH.
OUT OF GUESSES. IT WAS 22 
PLAY AGAIN (Y/N)? N
SO LONG.
)x"},
    {"nim", "twenty-one matches against the machine: On Goto checks the move, a Gosub draws the heap",
     R"x(10 REM 21 MATCHES: WHOEVER TAKES THE LAST MATCH LOSES
20 M = 21
30 PRINT "THERE ARE"; M; "MATCHES. TAKE 1, 2 OR 3."
40 GOSUB 200
50 INPUT "HOW MANY"; T
60 ON T GOTO 80, 80, 80
70 PRINT "1, 2 OR 3!": GOTO 50
80 IF T > M THEN PRINT "THERE ARE NOT THAT MANY.": GOTO 50
90 M = M - T
100 IF M = 0 THEN PRINT "YOU TOOK THE LAST ONE. I WIN!": END
110 C = (M - 1) - 4 * INT((M - 1) / 4)
120 IF C = 0 THEN C = 1
130 M = M - C
140 PRINT "I TAKE"; C; "."
150 IF M = 0 THEN PRINT "I TOOK THE LAST ONE. YOU WIN!": END
160 GOTO 40
200 REM SHOW THE MATCHES
210 PRINT M; ":";
220 FOR K = 1 TO M: PRINT " |";: NEXT K
230 PRINT
240 RETURN
)x",
     R"x(2
5
3
0
1
3
2
1
)x",
     R"x(THERE ARE 21 MATCHES. TAKE 1, 2 OR 3.
 21 : | | | | | | | | | | | | | | | | | | | | |
HOW MANY? 2
I TAKE 2 .
 17 : | | | | | | | | | | | | | | | | |
HOW MANY? 5
1, 2 OR 3!
HOW MANY? 3
I TAKE 1 .
 13 : | | | | | | | | | | | | |
HOW MANY? 0
1, 2 OR 3!
HOW MANY? 1
I TAKE 3 .
 9 : | | | | | | | | |
HOW MANY? 3
I TAKE 1 .
 5 : | | | | |
HOW MANY? 2
I TAKE 2 .
 1 : |
HOW MANY? 1
YOU TOOK THE LAST ONE. I WIN!
)x"},
    {"lander", "a landing game: floats in zones each turn, a refused burn, a crash",
     R"x(10 REM LANDER: BURN FUEL TO LAND SOFTLY
20 H = 100: V = 0: F = 60: T = 0
30 PRINT "TIME", "HEIGHT", "SPEED", "FUEL"
40 PRINT T, H, V, F
50 INPUT "BURN (0-30)"; B
60 IF B < 0 OR B > 30 THEN PRINT "0 TO 30": GOTO 50
70 IF B > F THEN B = F
80 F = F - B
90 A = 5 - B / 2
100 V = V + A: H = H - V + A / 2
110 T = T + 1
120 IF H > 0 THEN 40
130 PRINT "TOUCHDOWN AT"; V; "M/S AFTER"; T; "SECONDS."
140 IF V < 5 THEN PRINT "A SOFT LANDING.": GOTO 170
150 IF V < 15 THEN PRINT "A HARD LANDING.": GOTO 170
160 PRINT "A NEW CRATER,"; INT(V / 3); "METRES DEEP."
170 END
)x",
     R"x(35
0
10
10
10
10
10
10
10
10
10
10
10
10
)x",
     R"x(TIME          HEIGHT        SPEED         FUEL
 0             100           0             60 
BURN (0-30)? 35
0 TO 30
BURN (0-30)? 0
 1             97.5          5             60 
BURN (0-30)? 10
 2             92.5          5             50 
BURN (0-30)? 10
 3             87.5          5             40 
BURN (0-30)? 10
 4             82.5          5             30 
BURN (0-30)? 10
 5             77.5          5             20 
BURN (0-30)? 10
 6             72.5          5             10 
BURN (0-30)? 10
 7             67.5          5             0 
BURN (0-30)? 10
 8             60            10            0 
BURN (0-30)? 10
 9             47.5          15            0 
BURN (0-30)? 10
 10            30            20            0 
BURN (0-30)? 10
 11            7.5           25            0 
BURN (0-30)? 10
TOUCHDOWN AT 30 M/S AFTER 12 SECONDS.
A NEW CRATER, 10 METRES DEEP.
)x"},
    {"temps", "a temperature table and a bar chart: negative numbers, Step, Tab",
     R"x(10 REM TEMPERATURE TABLE
20 PRINT "FAHRENHEIT", "CELSIUS", "KELVIN"
30 FOR F = -40 TO 212 STEP 36
40 C = (F - 32) * 5 / 9
50 PRINT F, INT(C * 10 + .5) / 10, C + 273.15
60 NEXT F
70 PRINT
80 PRINT "BAR CHART OF C"
90 FOR F = 50 TO 212 STEP 54
100 C = (F - 32) / 9 * 5
110 PRINT F; TAB(6); "|";
120 FOR I = 1 TO C / 10: PRINT "*";: NEXT I
130 PRINT
140 NEXT F
)x",
     R"x()x",
     R"x(FAHRENHEIT    CELSIUS       KELVIN
-40           -40            233.15 
-4            -20            253.15 
 32            0             273.15 
 68            20            293.15 
 104           40            313.15 
 140           60            333.15 
 176           80            353.15 
 212           100           373.15 

BAR CHART OF C
 50   |*
 104  |****
 158  |*******
 212  |**********
)x"},
    {"primes", "a sieve on an integer array: Dim, nested loops, zones that wrap",
     R"x(10 REM SIEVE OF PRIMES UP TO A LIMIT
20 INPUT "LIMIT"; N
30 IF N < 2 OR N > 1000 THEN PRINT "2 TO 1000": GOTO 20
40 DIM P%(1000)
50 FOR I = 2 TO SQR(N)
60 IF P%(I) THEN 90
70 FOR J = I * I TO N STEP I: P%(J) = 1: NEXT J
90 NEXT I
100 C = 0
110 FOR I = 2 TO N
120 IF P%(I) = 0 THEN C = C + 1: PRINT I,
130 NEXT I
140 PRINT
150 PRINT C; "PRIMES, THE LAST"; I - 1
)x",
     R"x(100
)x",
     R"x(LIMIT? 100
 2             3             5             7             11 
 13            17            19            23            29 
 31            37            41            43            47 
 53            59            61            67            71 
 73            79            83            89            97 

 25 PRIMES, THE LAST 100 
)x"},
    {"words", "words backwards: Data and Read, Mid$, Restore to a line, Asc",
     R"x(10 REM WORDS BACKWARDS, VOWELS COUNTED
20 READ N
30 FOR W = 1 TO N
40 READ A$
50 B$ = ""
60 FOR I = LEN(A$) TO 1 STEP -1
70 B$ = B$ + MID$(A$, I, 1)
80 NEXT I
90 V = 0
100 FOR I = 1 TO LEN(A$)
110 C$ = MID$(A$, I, 1)
120 IF C$ = "A" OR C$ = "E" OR C$ = "I" OR C$ = "O" OR C$ = "U" THEN V = V + 1
130 NEXT I
140 PRINT A$; TAB(12); B$; TAB(24); V; "VOWELS"
150 NEXT W
160 RESTORE 1010
170 READ A$: PRINT "AGAIN: "; A$
180 PRINT "CODES:";
190 FOR I = 1 TO LEN(A$): PRINT ASC(MID$(A$, I, 1));: NEXT I
200 PRINT
1000 DATA 4, BASIC
1010 DATA COMPUTER, "HELLO", ZEBRA
)x",
     R"x()x",
     R"x(BASIC       CISAB        2 VOWELS
COMPUTER    RETUPMOC     3 VOWELS
HELLO       OLLEH        2 VOWELS
ZEBRA       ARBEZ        2 VOWELS
AGAIN: COMPUTER
CODES: 67  79  77  80  85  84  69  82 
)x"},
};

TEST(ClassicPrograms, RunToTheirEnd) {
    for (const Program &p : kPrograms) {
        classic_test::Outcome o = classic_test::run(p.source, p.input);
        ASSERT_TRUE(o.compiled) << p.name;
        EXPECT_TRUE(o.diagnostics.empty()) << p.name;
        EXPECT_EQ(o.error, "") << p.name;
        EXPECT_TRUE(o.ended) << p.name;
        EXPECT_EQ(o.output, p.transcript) << p.name << ": " << p.what;
    }
}

}  // namespace
