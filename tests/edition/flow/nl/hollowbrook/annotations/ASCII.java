package nl.hollowbrook.annotations;

/** A test of a test module that compares in the ASCII collating order. */
public @interface ASCII {
}
