fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]]
print ["fib" fib 27]
