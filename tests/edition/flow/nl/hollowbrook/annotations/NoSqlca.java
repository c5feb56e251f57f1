package nl.hollowbrook.annotations;

/** A program without embedded SQL. */
public @interface NoSqlca {
}
